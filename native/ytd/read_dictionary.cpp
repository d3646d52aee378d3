/*
 * Turns the bytes of a resource file into a Dictionary, or into an error that says what is wrong.
 * The header is checked first, because its page flags set the size of the buffer; then the stream
 * is inflated and Reader follows pointers from the root to the lists, the texture structures,
 * their names and their data. A full read and a summary share this path and differ in how much is
 * inflated and whether textures get the buffer. The functions that take a path add a limit on how
 * much of the file is loaded, and put its name in errors.
 */
#include "ytd/read_dictionary.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "platform/system.h"
#include "platform/text.h"
#include "ytd/bytes.h"
#include "ytd/deflate.h"
#include "ytd/resource.h"

namespace texmint::ytd {
namespace {

// Deflate never makes more than about 1032 bytes of one: pages declared beyond that cannot
// be in the file, whatever its header says.
constexpr std::uint64_t kMostInflatedPerByte = 1032;
// Added on top of the ratio: 10000 compressed bytes may declare up to 10000 * 1032 + 1024 =
// 10321024 bytes of pages.
constexpr std::uint64_t kInflateSlack = 1024;

constexpr std::uint32_t kCubeMap = 1;
constexpr std::uint32_t kVolume = 3;

// Takes the lowest four bits first and inserts each digit in front, so 0x5C yields "C" and then
// "5C". The loop body runs before the test, which makes 0 come out as "0x0" and not as a bare
// prefix.
std::string hex(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + text;
}

// Rounds up, so 1 byte reads as 1 MiB and 1048577 bytes as 2 MiB; a nonzero size is not shown as
// 0.
std::string mib(std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

// What later steps need from a header that passed check_header: the page lists bound the pointers,
// and the byte totals size the buffer and mark where the graphics segment starts in it.
struct Header {
    ResourceHeader fields;
    std::vector<std::uint64_t> system_pages;
    std::vector<std::uint64_t> graphics_pages;
    std::uint64_t system_bytes = 0;
    std::uint64_t graphics_bytes = 0;
};

// Refuses a file on its first 16 bytes and its length alone, before memory is taken for the pages.
// The order of the tests decides which message the user sees, so the particular causes come before
// the general ones.
Result<Header> check_header(std::span<const std::uint8_t> file) {
    if (file.size() < kHeaderSize) {
        // A short file with four wrong leading bytes is called a different kind of file; one that
        // begins correctly, or is too short to tell, is called cut short.
        if (file.size() >= 4 && load<std::uint32_t>(file, 0) != kResourceMagic) {
            return make_error("not a texture dictionary (it does not begin with RSC7)");
        }
        return make_error("the file is cut short: it ends inside its 16-byte header");
    }
    Header header;
    header.fields = read_header(file.first<kHeaderSize>());
    if (header.fields.magic == kEncryptedMagic) {
        return make_error("encrypted for FiveM's asset escrow (FXAP); it cannot be read");
    }
    if (header.fields.magic != kResourceMagic) {
        return make_error("not a texture dictionary (it does not begin with RSC7)");
    }
    if (header.fields.version == kEnhancedVersion) {
        return make_error(
            "a dictionary in the later \"Enhanced\" layout (resource version 5), which is not "
            "supported: only version 13 dictionaries are read");
    }
    if (header.fields.version != kDictionaryVersion) {
        return make_error("a resource of version " + std::to_string(header.fields.version) +
                          ", not a texture dictionary (version 13)");
    }
    header.system_pages = declared_pages(header.fields.system_flags);
    header.graphics_pages = declared_pages(header.fields.graphics_flags);
    header.system_bytes = declared_bytes(header.fields.system_flags);
    header.graphics_bytes = declared_bytes(header.fields.graphics_flags);
    // The limit of 0x10000000 is also the distance from kSystemBase to kGraphicsBase. A larger
    // system segment would have addresses that run into the graphics range.
    if (header.system_bytes > kLargestSegment || header.graphics_bytes > kLargestSegment) {
        return make_error("damaged: its header declares more pages than a resource can address");
    }
    // Reader copies kRootSize bytes from the start of the system segment without another test, so
    // this one must hold first.
    if (header.system_bytes < kRootSize) {
        return make_error("damaged: its header declares no room for the dictionary itself");
    }
    // The subtraction cannot wrap, since files shorter than the header were turned away above.
    const std::uint64_t compressed = file.size() - kHeaderSize;
    if (header.system_bytes + header.graphics_bytes >
        compressed * kMostInflatedPerByte + kInflateSlack) {
        return make_error("the file is cut short: its header declares " +
                          mib(header.system_bytes + header.graphics_bytes) +
                          " of pages, more than its compressed data can hold");
    }
    return header;
}

std::string inflate_fault_text(InflateFault fault) {
    switch (fault) {
        case InflateFault::kShort:
            return "the file is cut short: its compressed data ends before the pages its header "
                   "declares";
        case InflateFault::kLong:
            return "damaged: its compressed data holds more than the pages its header declares";
        case InflateFault::kNoMemory:
            return "not enough memory to read it";
        // Leaves the switch for the general message at the end, which is also what a value outside
        // the enumeration would get.
        case InflateFault::kCorrupt:
            break;
    }
    return "damaged: its compressed data is not valid deflate data";
}

// The inflated segments and the checks every structure passes through.
class Reader {
  public:
    // `system` is a view, so the inflated bytes must stay alive while read() runs.
    // `graphics_start` is where the graphics segment begins in `buffer`, and a null `buffer` asks
    // for textures without access to their data.
    Reader(std::span<const std::uint8_t> system, const Header& header,
           std::shared_ptr<const ByteBuffer> buffer, std::size_t graphics_start)
        : system_(system),
          system_pages_(header.system_pages),
          graphics_pages_(header.graphics_pages),
          buffer_(std::move(buffer)),
          graphics_start_(graphics_start) {}

    // The root holds two parallel lists, 4-byte keys at 0x20 and 8-byte texture pointers at 0x30.
    // Entry i of one belongs to entry i of the other, which is why unequal counts are refused. The
    // first bad texture ends the read with its error; no partial dictionary is returned.
    Result<Dictionary> read() {
        Dictionary dictionary;
        std::copy_n(system_.begin(), kRootSize, dictionary.root.begin());
        const auto hashes = list_at(0x20, 4, "key list");
        if (!hashes) return hashes.failure();
        const auto textures = list_at(0x30, 8, "texture list");
        if (!textures) return textures.failure();
        if (hashes->count != textures->count) {
            return make_error("damaged: it lists " + std::to_string(hashes->count) + " keys for " +
                              std::to_string(textures->count) + " textures");
        }
        for (std::uint32_t i = 0; i < textures->count; ++i) {
            // Needs no bounds test of its own: list_at has already shown that the whole list,
            // count times item size, lies within one page.
            const std::uint64_t pointer = load<std::uint64_t>(system_, textures->offset + 8 * i);
            auto texture = texture_at(pointer, i);
            if (!texture) return texture.failure();
            texture->key = load<std::uint32_t>(system_, hashes->offset + 4 * i);
            dictionary.textures.push_back(std::move(*texture));
        }
        return dictionary;
    }

  private:
    struct List {
        std::uint64_t offset = 0;
        std::uint32_t count = 0;
    };

    // The offset of a system block of `length` bytes at `pointer`, or why it cannot be read.
    Result<std::uint64_t> system_block(std::uint64_t pointer, std::uint64_t length,
                                       std::string_view what) const {
        // The lower bound is tested first because the unsigned subtraction would wrap for a
        // smaller pointer. 0x50000040 becomes offset 0x40, while a null pointer fails here.
        if (pointer < kSystemBase || pointer - kSystemBase >= system_pages_.size()) {
            return make_error("damaged: the " + std::string(what) +
                              " points outside its segment (" + hex(pointer) + ")");
        }
        const std::uint64_t offset = pointer - kSystemBase;
        // A block that crosses into the next page is refused even when the bytes after it exist in
        // the segment.
        if (!system_pages_.within_one_page(offset, length)) {
            return make_error("damaged: the " + std::string(what) +
                              " runs past the end of its page");
        }
        return offset;
    }

    // Reads a list head in the root: the pointer at `at` and a 16-bit count 8 bytes after it. The
    // count is at most 65535, so the product with the item size stays far from overflow.
    Result<List> list_at(std::size_t at, std::uint64_t item_bytes, std::string_view what) const {
        const std::uint64_t pointer = load<std::uint64_t>(system_, at);
        const std::uint32_t count = load<std::uint16_t>(system_, at + 8);
        // An empty list passes whatever its pointer holds, because nothing will be read through
        // it.
        if (count == 0) return List{};
        const auto offset = system_block(pointer, count * item_bytes, what);
        if (!offset) return offset.failure();
        return List{*offset, count};
    }

    // The length is not known beforehand, so one byte is checked at the pointer and the search for
    // the closing zero stops at the end of that page. A zero at once gives an empty name, which is
    // accepted here.
    Result<std::string> name_at(std::uint64_t pointer, std::uint32_t index) const {
        const std::string what = "name of texture " + std::to_string(index + 1);
        const auto offset = system_block(pointer, 1, what);
        if (!offset) return offset.failure();
        const std::uint64_t end = system_pages_.page_end(*offset);
        for (std::uint64_t i = *offset; i < end; ++i) {
            if (system_[i] == 0) {
                return std::string(reinterpret_cast<const char*>(system_.data() + *offset),
                                   i - *offset);
            }
        }
        return make_error("damaged: the " + what + " does not end within its page");
    }

    // Works on a copy of the structure, kept in texture.fields. The name is read first so that
    // later errors can quote it; size, format, kind and levels are settled before the data size is
    // computed from them.
    Result<DictionaryTexture> texture_at(std::uint64_t pointer, std::uint32_t index) const {
        const std::string what = "texture " + std::to_string(index + 1);
        const auto offset = system_block(pointer, kTextureStructSize, what);
        if (!offset) return offset.failure();
        DictionaryTexture texture;
        std::copy_n(system_.begin() + *offset, kTextureStructSize, texture.fields.begin());
        const std::span<const std::uint8_t> f(texture.fields);
        auto name = name_at(load<std::uint64_t>(f, 0x28), index);
        if (!name) return name.failure();
        texture.name = std::move(*name);
        // The lossy conversion serves messages alone; texture.name keeps the bytes as they were
        // stored.
        const std::string called = "texture \"" + platform::utf8_lossy(texture.name) + "\"";
        texture.width = load<std::uint16_t>(f, 0x50);
        texture.height = load<std::uint16_t>(f, 0x52);
        if (texture.width == 0 || texture.height == 0) {
            return make_error("damaged: " + called + " has a size of 0");
        }
        const std::uint32_t code = load<std::uint32_t>(f, 0x58);
        const auto format = format_with_code(code);
        if (!format) {
            return make_error(called + " has a pixel format this program does not read (" +
                              hex(code) + ")");
        }
        texture.format = *format;
        const std::uint32_t image_type = f[0x5C];
        if (image_type == kCubeMap)
            return make_error(called + " is a cube map; only 2D textures are read");
        if (image_type == kVolume)
            return make_error(called + " is a volume texture; only 2D textures are read");
        // Kind 0 is the one accepted; the two tests above exist to give cube maps and volumes a
        // clearer message.
        if (image_type != 0) {
            return make_error(called + " is of an unknown kind (" + std::to_string(image_type) +
                              "); only 2D textures are read");
        }
        texture.levels = f[0x5D];
        // Levels must lie from 1 to what the size allows, as the data size below is worked out
        // from this texture.
        if (texture.levels == 0 || texture.levels > most_levels(texture.width, texture.height)) {
            return make_error("damaged: " + called + " has " + std::to_string(texture.levels) +
                              " mip levels, which its size does not allow");
        }
        const std::uint64_t bytes = expected_data_bytes(texture);
        const std::uint64_t data = load<std::uint64_t>(f, 0x70);
        // Needs just the page list from the header, not the inflated graphics bytes, so a summary
        // finds bad data pointers as well.
        if (data < kGraphicsBase || data - kGraphicsBase >= graphics_pages_.size()) {
            return make_error("damaged: the data of " + called + " points outside its segment (" +
                              hex(data) + ")");
        }
        if (!graphics_pages_.within_one_page(data - kGraphicsBase, bytes)) {
            return make_error("damaged: the data of " + called + " runs past the end of its page");
        }
        // The offset counts from the start of the joined buffer. With a system segment of 0x4000
        // bytes, a pointer of 0x60000100 gives 0x4000 + 0x100 = 0x4100.
        texture.data = {buffer_, static_cast<std::size_t>(graphics_start_ + (data - kGraphicsBase)),
                        static_cast<std::size_t>(bytes)};
        // Without a buffer the offset would refer to nothing, so it is cleared; the size stays,
        // since a summary reports it.
        if (!buffer_) texture.data.offset = 0;
        return texture;
    }

    std::span<const std::uint8_t> system_;
    SegmentPages system_pages_;
    SegmentPages graphics_pages_;
    std::shared_ptr<const ByteBuffer> buffer_;  // null: the data is not read
    std::size_t graphics_start_;
};

// Turns a failed allocation into an ordinary error, so that a header declaring large pages does
// not end the program with an exception.
Result<std::shared_ptr<ByteBuffer>> allocate(std::uint64_t bytes) {
    try {
        return std::make_shared<ByteBuffer>(static_cast<std::size_t>(bytes));
    } catch (const std::bad_alloc&) {
        return make_error("not enough memory to read it (" + mib(bytes) + " of pages)");
    }
}

// The system segment comes first in the stream, so a summary can inflate that much and stop. A
// full read asks for both segments exactly, which makes a stream that is too short or too long an
// error.
Result<Dictionary> read(std::span<const std::uint8_t> file, bool with_data) {
    const auto header = check_header(file);
    if (!header) return header.failure();
    const std::span<const std::uint8_t> compressed = file.subspan(kHeaderSize);
    const std::uint64_t inflated = header->system_bytes + (with_data ? header->graphics_bytes : 0);
    auto buffer = allocate(inflated);
    if (!buffer) return buffer.failure();
    InflateFault fault = InflateFault::kCorrupt;
    const std::span<std::uint8_t> out(**buffer);
    const auto done = with_data ? inflate_exactly(compressed, out, &fault)
                                : inflate_prefix(compressed, out, &fault);
    if (!done) return make_error(inflate_fault_text(fault));
    // Textures of a full read hold this pointer too, so the pages live on after this function for
    // as long as a texture refers to them.
    std::shared_ptr<const ByteBuffer> shared = *buffer;
    Reader reader(std::span<const std::uint8_t>(*shared).first(header->system_bytes), *header,
                  with_data ? shared : nullptr, header->system_bytes);
    auto dictionary = reader.read();
    if (!dictionary) return dictionary;
    dictionary->system_bytes = header->system_bytes;
    dictionary->graphics_bytes = header->graphics_bytes;
    return dictionary;
}

// For errors that do not name the file yet; a success passes through unchanged.
Result<Dictionary> named(const std::filesystem::path& path, Result<Dictionary> result) {
    if (result) return result;
    return make_error(platform::path_text_lossy(path) + ": " + result.error());
}

}  // namespace

Result<Dictionary> read_dictionary(std::span<const std::uint8_t> file) {
    return read(file, true);
}

Result<Dictionary> read_dictionary_summary(std::span<const std::uint8_t> file) {
    return read(file, false);
}

namespace {

// At most `limit` bytes of the file, from its start (`head`, read already, first).
Result<ByteBuffer> read_file_start(platform::InputFile& file, const std::string& name,
                                   std::span<const std::uint8_t> head, std::uint64_t limit) {
    const auto size = file.size();
    if (!size) return make_error(name + ": the file's size cannot be read");
    // Never less than `head`, so the copy below fits. With a 16-byte head, a 1000-byte file and a
    // limit of 500, 500 bytes are wanted and 484 remain to be read.
    const std::uint64_t wanted = std::max<std::uint64_t>(head.size(), std::min(*size, limit));
    ByteBuffer bytes;
    try {
        bytes.resize(static_cast<std::size_t>(wanted));
    } catch (const std::bad_alloc&) {
        return make_error(name + ": not enough memory to read it");
    }
    std::copy(head.begin(), head.end(), bytes.begin());
    // Carries on after `head`, which the caller took from this same open file.
    const auto read_bytes = file.read(std::span(bytes).subspan(head.size()));
    if (!read_bytes) return make_error(name + ": the file cannot be read");
    // Drops the unfilled tail if fewer bytes arrived than the size promised.
    bytes.resize(head.size() + *read_bytes);
    return bytes;
}

// A dictionary's compressed data is never much larger than its pages (deflate's stored blocks
// add 5 bytes in 65535, and no literal takes more than 15 bits): twice the pages, and a MiB,
// hold every stream a writer makes.
std::uint64_t most_compressed_bytes(std::uint64_t pages) {
    // For 8 MiB of pages this allows 17 MiB. The added MiB matters for small dictionaries, where
    // doubling alone leaves little room.
    return 2 * pages + (1u << 20);
}

// The file's bytes a dictionary reader needs: the header, then at most what the pages it
// declares can have been compressed to. A file that is no dictionary, or one far longer than
// its pages (a large file misnamed .ytd), is not read whole: memory stays within what the
// header declares.
Result<ByteBuffer> read_dictionary_bytes(const std::filesystem::path& path) {
    const std::string name = platform::path_text_lossy(path);
    auto file = platform::InputFile::open(path);
    if (!file) return make_error(name + ": the file cannot be opened");
    std::array<std::uint8_t, kHeaderSize> head{};
    const auto got = file->read(head);
    if (!got) return make_error(name + ": the file cannot be read");
    std::uint64_t limit = *got;  // the header's own faults need nothing more
    if (*got == kHeaderSize) {
        const ResourceHeader header = read_header(head);
        const std::uint64_t pages =
            declared_bytes(header.system_flags) + declared_bytes(header.graphics_flags);
        // A total above twice kLargestSegment means at least one segment is over its limit, so the
        // 16 bytes already read are enough for check_header to refuse the file.
        if (header.magic == kResourceMagic && header.version == kDictionaryVersion &&
            pages <= 2 * kLargestSegment) {
            limit = kHeaderSize + most_compressed_bytes(pages);
        }
    }
    return read_file_start(*file, name, std::span(head).first(*got), limit);
}

}  // namespace

// With an empty head and the largest possible limit, the size of the file alone decides how much
// is read.
Result<ByteBuffer> read_whole_file(const std::filesystem::path& path) {
    const std::string name = platform::path_text_lossy(path);
    auto file = platform::InputFile::open(path);
    if (!file) return make_error(name + ": the file cannot be opened");
    return read_file_start(*file, name, {}, std::numeric_limits<std::uint64_t>::max());
}

Result<Dictionary> read_dictionary_file(const std::filesystem::path& path) {
    // Errors from here already carry the file's name, so they go back directly; passing them
    // through named() would repeat it.
    const auto bytes = read_dictionary_bytes(path);
    if (!bytes) return bytes.failure();
    return named(path, read_dictionary(*bytes));
}

Result<Dictionary> read_dictionary_summary_file(const std::filesystem::path& path) {
    // The compressed bytes are loaded as for a full read; the saving of a summary lies in what is
    // inflated.
    const auto bytes = read_dictionary_bytes(path);
    if (!bytes) return bytes.failure();
    return named(path, read_dictionary_summary(*bytes));
}

}  // namespace texmint::ytd
