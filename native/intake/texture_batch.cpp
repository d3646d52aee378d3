#include "intake/texture_batch.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>

#include "intake/head_source.h"
#include "intake/probe_internal.h"
#include "platform/names.h"
#include "platform/text.h"

namespace texmint::intake {

namespace {

constexpr std::array<std::string_view, 6> kSupported{"png", "jpg", "jpeg", "tga", "bmp", "dds"};

std::optional<platform::InputFile> open_again(const Candidate& file) {
    return file.folder ? file.folder->open_file(file.name, file.path)
                       : platform::InputFile::open(file.path);
}

// Size and header from the read ahead; the metadata alone when the file could not be opened.
std::optional<ScannedTexture> measure(const Candidate& file, platform::FileHead head) {
    ScannedTexture record;
    record.ext = file.ext;
    std::optional<std::uint64_t> size = head.opened ? head.size : std::nullopt;
    if (!size) {
        const auto facts =
            file.facts ? file.facts : platform::file_facts(std::filesystem::path(file.path));
        if (!facts || facts->is_folder) return std::nullopt;
        size = facts->size;
    }
    record.size = *size;
    if (head.opened && head.bytes) {
        HeadSource source(*head.bytes, first_read_size(file.ext), std::move(head.rest),
                          [&file] { return open_again(file); });
        const HeaderFacts header = probe_open_file(source, file.ext);
        record.width = header.width;
        record.height = header.height;
        record.has_alpha = header.has_alpha;
    }
    return record;
}

void name_record(const Candidate& file, ScannedTexture& record) {
    record.name = platform::native_text(file.name).value_or("texture");
    record.relative_path =
        file.relative ? platform::native_text_lossy(*file.relative) : record.name;
    record.path = platform::native_text_lossy(file.path);
}

}  // namespace

// The supported extensions are ASCII, so an extension with any other character is none.
std::optional<std::string> supported_extension(const NativeString& name) {
    const auto extension = platform::name_extension(platform::NativeView(name));
    if (!extension || extension->size() > 4) return std::nullopt;
    std::string lowered;
    for (const auto c : *extension) {
        const auto code = static_cast<std::make_unsigned_t<std::remove_const_t<decltype(c)>>>(c);
        if (code >= 0x80) return std::nullopt;
        lowered.push_back(static_cast<char>(code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code));
    }
    if (std::find(kSupported.begin(), kSupported.end(), lowered) == kSupported.end()) {
        return std::nullopt;
    }
    return lowered;
}

TextureBatch::TextureBatch(std::vector<ScannedTexture>& out, bool batched_reads)
    : out_(out), reader_(batched_reads) {
    pending_.reserve(platform::HeadReader::kMaxBatch);
}

void TextureBatch::add(Candidate file) {
    pending_.push_back(std::move(file));
    if (pending_.size() == platform::HeadReader::kMaxBatch) flush();
}

void TextureBatch::flush() {
    if (pending_.empty()) return;
    std::vector<platform::HeadRequest> requests;
    requests.reserve(pending_.size());
    for (const Candidate& file : pending_) {
        // Files that had to be looked up (links, anything not listed as a regular file) come
        // with their facts.
        requests.push_back(
            {file.folder, &file.name, &file.path, first_read_size(file.ext), !file.facts});
    }
    std::vector<platform::FileHead> heads = reader_.read(requests);
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        auto record = measure(pending_[i], std::move(heads[i]));
        if (!record) continue;
        name_record(pending_[i], *record);
        out_.push_back(std::move(*record));
    }
    pending_.clear();
}

}  // namespace texmint::intake
