#include "intake/texture_records.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>

#include "intake/head_source.h"
#include "intake/probe_internal.h"
#include "platform/file_heads.h"
#include "platform/names.h"
#include "platform/text.h"

namespace texmint::intake {

namespace {

constexpr std::array<std::string_view, 6> kSupported{"png", "jpg", "jpeg", "tga", "bmp", "dds"};

// A file is read at least this far at once (one page): a small file is then read whole, and
// the read itself tells its size.
constexpr std::size_t kReadAhead = 4096;

std::size_t read_ahead(std::string_view ext) {
    return std::max(first_read_size(ext), kReadAhead);
}

std::optional<platform::InputFile> open_again(const Candidate& file) {
    return platform::InputFile::open(file.path);
}

// A record or a problem, or nothing when the file is gone.
struct Measured {
    std::optional<ScannedTexture> texture;
    std::optional<ScanProblem> problem;
};

// Size and header from the read ahead; the metadata alone when the file could not be opened.
// A file whose header shows no texture FiveM takes becomes a problem.
Measured measure(const Candidate& file, platform::FileHead head) {
    ScannedTexture record;
    record.ext = file.ext;
    std::optional<std::uint64_t> size = head.opened ? head.size : std::nullopt;
    if (!size) {
        const auto facts =
            file.facts ? file.facts : platform::file_facts(std::filesystem::path(file.path));
        if (!facts || facts->is_folder) return {};
        size = facts->size;
    }
    record.size = *size;
    if (head.opened && head.bytes) {
        HeadSource source(*head.bytes, read_ahead(file.ext), std::move(head.rest),
                          [&file] { return open_again(file); });
        HeaderFacts header = probe_open_file(source, file.ext, record.size);
        if (header.refused) {
            return {std::nullopt, ScanProblem{platform::native_text_lossy(file.path),
                                              std::move(*header.refused)}};
        }
        record.width = header.width;
        record.height = header.height;
        record.has_alpha = header.has_alpha;
    }
    return {std::move(record), std::nullopt};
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

// Files are handed to the measuring threads in pieces of this many: enough that handing over
// costs little, few enough that the threads share the work of a small folder too.
constexpr std::size_t kPiece = 32;

// The pieces of work and their results, shared by the walking thread and the measuring ones.
struct TextureRecords::Shared {
    struct Piece {
        std::vector<Item> items;
        MeasuredFiles* results;  // where this piece's records and problems go
    };

    std::mutex lock;
    std::condition_variable ready;
    std::deque<Piece> waiting;
    std::deque<MeasuredFiles> results;  // one per piece, in the order added
    bool closed = false;                // no more pieces will come
    std::vector<std::thread> helpers;
    const platform::CancelSource* cancel = nullptr;

    // Measures pieces until none is left and no more will come, or the scan is cancelled.
    void work() {
        std::unique_lock<std::mutex> guard(lock);
        while (true) {
            ready.wait(guard, [&] { return closed || !waiting.empty(); });
            if (waiting.empty() || (cancel && cancel->cancelled())) return;
            Piece piece = std::move(waiting.front());
            waiting.pop_front();
            guard.unlock();
            for (Item& item : piece.items) measure_into(item, *piece.results);
            guard.lock();
        }
    }

    static void measure_into(Item& item, MeasuredFiles& results) {
        if (item.problem) {
            results.problems.push_back(std::move(*item.problem));
            return;
        }
        const Candidate& file = item.file;
        Measured measured = measure(
            file, platform::read_head({&file.path, read_ahead(file.ext), file.listed_regular}));
        if (measured.problem) results.problems.push_back(std::move(*measured.problem));
        if (!measured.texture) return;
        name_record(file, *measured.texture);
        results.textures.push_back(std::move(*measured.texture));
    }
};

TextureRecords::TextureRecords(unsigned threads, const platform::CancelSource* cancel)
    : shared_(std::make_unique<Shared>()) {
    shared_->cancel = cancel;
    for (unsigned t = 1; t < threads; ++t) {
        shared_->helpers.emplace_back([shared = shared_.get()] { shared->work(); });
    }
    gathering_.reserve(kPiece);
}

TextureRecords::~TextureRecords() {
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        shared_->closed = true;
        shared_->waiting.clear();
    }
    shared_->ready.notify_all();
    for (std::thread& helper : shared_->helpers) {
        if (helper.joinable()) helper.join();
    }
}

void TextureRecords::add(Candidate file) {
    gathering_.push_back({std::move(file), std::nullopt});
    if (gathering_.size() == kPiece) hand_over();
}

void TextureRecords::add_problem(ScanProblem problem) {
    gathering_.push_back({{}, std::move(problem)});
    if (gathering_.size() == kPiece) hand_over();
}

void TextureRecords::hand_over() {
    if (gathering_.empty()) return;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        MeasuredFiles& results = shared_->results.emplace_back();
        shared_->waiting.push_back({std::move(gathering_), &results});
    }
    shared_->ready.notify_one();
    gathering_ = {};
    gathering_.reserve(kPiece);
}

MeasuredFiles TextureRecords::finish() {
    hand_over();
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        shared_->closed = true;
    }
    shared_->ready.notify_all();
    shared_->work();  // the walking thread measures along until all pieces are taken
    for (std::thread& helper : shared_->helpers) helper.join();
    MeasuredFiles out;
    for (MeasuredFiles& piece : shared_->results) {
        for (ScannedTexture& record : piece.textures) out.textures.push_back(std::move(record));
        for (ScanProblem& problem : piece.problems) out.problems.push_back(std::move(problem));
    }
    return out;
}

}  // namespace texmint::intake
