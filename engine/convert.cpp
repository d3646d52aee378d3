#include "convert.h"

#include <algorithm>
#include <optional>
#include <string>

#include "ascii.h"
#include "dds_write.h"
#include "decode.h"
#include "file_io.h"
#include "fine_mips.h"
#include "image_codec.h"
#include "mip_settings.h"
#include "mipmap.h"
#include "paths.h"
#include "resample.h"
#include "streamed_level.h"

namespace texmint::engine {
namespace {

// No image the engine reads can be larger: the biggest is a 16384 x 16384 DDS of 32-bit texels.
constexpr std::uintmax_t kMaxInputBytes = std::uintmax_t{kMaxSide} * kMaxSide * 4 + 4096;

std::string lower_extension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    return ascii_lower(ext);
}

// Passes a decoder's reports on, and gives back the memory of the file's bytes that the decoded
// rows have most likely consumed: those before the same share of the file, less a margin for
// decoders that read ahead or compress unevenly. Giving back too much only costs a re-read.
class ReleasingReader final : public RowReceiver {
  public:
    ReleasingReader(InputFile& file, RowReceiver* next) : file_(file), next_(next) {}

    void rows_done(const Image& image, std::uint32_t rows) override {
        constexpr std::size_t kMargin = std::size_t{4} << 20;
        const std::size_t size = file_.bytes().size();
        const auto read = static_cast<std::size_t>(double(size) * rows / image.height);
        if (read > kMargin) file_.release_before(read - kMargin);
        if (next_) next_->rows_done(image, rows);
    }
    void abandon() override {
        if (next_) next_->abandon();
    }

  private:
    InputFile& file_;
    RowReceiver* next_;
};

// The file is mapped only while it is decoded.
Result<Image> load(const std::filesystem::path& source, RowReceiver* receiver) {
    auto file = InputFile::open(source, kMaxInputBytes);
    if (!file) return file.failure();
    ReleasingReader reader(*file, receiver);
    return decode_image(file->bytes(), lower_extension(source), &reader);
}

std::optional<bc::BlockFormat> block_format(PixelFormat format) {
    if (format == PixelFormat::kBC1) return bc::BlockFormat::kBC1;
    if (format == PixelFormat::kBC3) return bc::BlockFormat::kBC3;
    return std::nullopt;
}

// The top level is encoded while it is decoded when it goes into the DDS as decoded: a
// block-compressed format and no size option that could resize it.
std::optional<bc::BlockFormat> streamed_format(const Options& options) {
    const bool as_decoded =
        !options.size.width && !options.size.height && !options.size.power_of_two;
    if (options.file_type != FileType::kDds || !as_decoded) return std::nullopt;
    return block_format(options.format);
}

// Every level of a run with kept coverage keeps its texels on their side of the reference in BC3.
bc::EncodeSettings encode_settings(const Options& options) {
    bc::EncodeSettings settings{options.colour_search};
    if (options.mips.coverage_reference) {
        settings.alpha_cut = coverage_threshold(*options.mips.coverage_reference);
    }
    return settings;
}

std::uint32_t level_count(const Options& options, Size top) {
    const std::uint32_t full = full_mip_count(top);
    return options.mip_levels == 0 ? full : std::min(options.mip_levels, full);
}

// Streams the chain: each level is encoded and written before the next is made from it, so
// at most two levels are held at once, in two buffers that serve every level (with `fine`, the
// chain made at full precision, also the level it keeps). `top_blocks` are the top level's
// blocks when they were encoded already (empty otherwise); they are let go once written, before
// the next level is made.
Status write_dds(Image top, const Options& options, ThreadPool& pool, PendingFile& out,
                 std::vector<std::uint8_t> top_blocks, FineMips* fine) {
    const std::uint32_t levels = level_count(options, {top.width, top.height});
    if (auto w = out.write(dds_header(options.format, top.width, top.height, levels)); !w) return w;
    Image level = std::move(top), next;
    std::vector<std::uint8_t> bytes;
    // The top level is the source's; the levels below, made at full precision, are refined
    // block by block for what they hold.
    const bc::EncodeSettings top_settings = encode_settings(options);
    bc::EncodeSettings lower_settings = top_settings;
    if (fine) lower_settings.refinement = fine->refinement();
    for (std::uint32_t i = 0; i < levels; ++i) {
        // 8-bit RGBA is already the stored layout: written as it is, without a copy.
        const bool as_is = options.format == PixelFormat::kRGBA8;
        const bool encoded = i == 0 && !top_blocks.empty();
        if (!as_is && !encoded) {
            level_bytes(level, options.format, i == 0 ? top_settings : lower_settings, &pool,
                        bytes);
        }
        if (auto w = out.write(as_is ? level.rgba : encoded ? top_blocks : bytes); !w) return w;
        if (encoded) top_blocks = std::vector<std::uint8_t>();  // gives the memory back
        if (i + 1 < levels) {
            if (fine) {
                fine->next_level(level, next);
            } else {
                next_mip_level(level, options.filter, next, &pool);
            }
            std::swap(level, next);
        }
    }
    return Done{};
}

Status write_png(const Image& top, PendingFile& out) {
    auto png = encode_png(top);
    if (!png) return png.failure();
    return out.write(*png);
}

void note_block_alignment(const Options& options, Size size, std::ostream& notes,
                          const std::filesystem::path& destination) {
    if (options.file_type != FileType::kDds || !is_block_compressed(options.format)) return;
    if (size.width % 4 == 0 && size.height % 4 == 0) return;
    notes << "texconv: warning: " << path_for_display(destination) << " is " << size.width << "x"
          << size.height << ", not a multiple of 4: the game needs both sides in multiples of 4"
          << " (whole 4x4 blocks) and may refuse this texture; the edge blocks are padded.\n";
}

}  // namespace

std::filesystem::path output_path_for(const std::filesystem::path& source, const Options& options) {
    const std::filesystem::path folder = options.output_dir.value_or(source.parent_path());
    std::filesystem::path name = source.stem();
    name += options.file_type == FileType::kPng ? ".png" : ".dds";
    return folder / name;
}

Result<std::filesystem::path> convert_file(const std::filesystem::path& source,
                                           const Options& options, ThreadPool& pool,
                                           std::ostream& notes) {
    const std::filesystem::path destination = output_path_for(source, options);
    std::error_code error;
    if (!options.overwrite && std::filesystem::exists(destination, error)) {
        return make_error("the output file " + path_for_display(destination) +
                          " already exists (use -y to overwrite it)");
    }
    std::optional<StreamedLevel> streamed;
    if (const auto format = streamed_format(options)) {
        streamed.emplace(*format, encode_settings(options), pool);
    }
    auto image = load(source, streamed ? &*streamed : nullptr);
    if (!image) return image.failure();
    const Size size = target_size({image->width, image->height}, options.size);
    Image top = std::move(*image);
    std::optional<FineMips> fine;
    if (options.file_type == FileType::kDds && !options.mips.plain()) {
        fine.emplace(options.mips, options.filter, &pool, top);
    }
    if (size != Size{top.width, top.height}) {
        top = fine ? fine->resized_top(top, size)
                   : resize(top, size.width, size.height, options.filter, &pool);
    }
    std::vector<std::uint8_t> top_blocks;
    if (streamed) top_blocks = streamed->finish(top);
    auto out = PendingFile::create(destination);
    if (!out) return out.failure();
    auto written = options.file_type == FileType::kPng
                       ? write_png(top, *out)
                       : write_dds(std::move(top), options, pool, *out, std::move(top_blocks),
                                   fine ? &*fine : nullptr);
    if (!written) return written.failure();
    if (auto committed = out->commit(options.overwrite); !committed) return committed.failure();
    note_block_alignment(options, size, notes, destination);
    return destination;
}

}  // namespace texmint::engine
