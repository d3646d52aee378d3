/*
 * Makes a half-size copy of one texture by a round trip through the engine. The texture goes to
 * disk as a DDS file, the engine writes a resampled file beside it, and that file is accepted only
 * if its format and size are the ones asked for. The pixels are then copied into memory owned by
 * the result, so nothing in it depends on the temporary files. Calls share no state but the engine
 * path and the cancel source.
 */
#include "ytd/halve.h"

#include <fstream>
#include <memory>

#include "platform/text.h"
#include "runner/engine.h"
#include "runner/work_folders.h"
#include "ytd/dds_file.h"
#include "ytd/read_dictionary.h"

namespace texmint::ytd {
namespace {

namespace fs = std::filesystem;

// The format the engine's file has for each -f name it is given.
std::optional<TextureFormat> written_as(std::string_view engine_format) {
    if (engine_format == "BC1_UNORM") return TextureFormat::kDxt1;
    if (engine_format == "BC3_UNORM") return TextureFormat::kDxt5;
    if (engine_format == "B8G8R8A8_UNORM") return TextureFormat::kA8R8G8B8;
    if (engine_format == "R8G8B8A8_UNORM") return TextureFormat::kA8B8G8R8;
    // An empty answer equals no format, so a name not listed above makes halve_with refuse the
    // engine's file.
    return std::nullopt;
}

Result<DictionaryTexture> halve_with(const fs::path& engine, const platform::CancelSource* cancel,
                                     const DictionaryTexture& texture) {
    const FormatFacts& facts = facts_of(texture.format);
    if (!facts.engine) {
        return make_error("the engine does not write " + std::string(facts.name));
    }
    // The division rounds down and the floor of 1 keeps a thin texture valid: 5x1 becomes 2x1, not
    // 2x0.
    const std::uint32_t width = std::max(1u, texture.width / 2);
    const std::uint32_t height = std::max(1u, texture.height / 2);
    const auto work = runner::create_work_folder(platform::utf8_lossy(texture.name));
    if (!work) return work.failure();  // removed with everything in it when done
    const fs::path in_folder = work->path() / "in", out_folder = work->path() / "out";
    std::error_code ec;
    fs::create_directory(in_folder, ec);
    fs::create_directory(out_folder, ec);
    const fs::path source = in_folder / "texture.dds";
    {
        // The block closes the stream at its end, which puts the buffered bytes on disk before the
        // engine opens the file.
        ByteBuffer bytes = dds_header_for(texture);
        const auto data = texture.data.span();
        bytes.insert(bytes.end(), data.begin(), data.end());
        std::ofstream out(source, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) return make_error("Could not write a temporary file (is the disk full?)");
    }
    const std::vector<std::string> arguments{"-ft",
                                             "dds",
                                             "-f",
                                             std::string(facts.engine->format),
                                             "-if",
                                             "CUBIC",
                                             "-m",
                                             "1",
                                             "-w",
                                             std::to_string(width),
                                             "-h",
                                             std::to_string(height),
                                             "-y",
                                             "-o",
                                             platform::path_argument(out_folder),
                                             platform::path_argument(source)};
    const runner::EngineRun run = runner::run_engine(engine, arguments, {cancel, 0});
    // Tested before `ok`, so that a run stopped by the user reads as cancelled and not as an
    // engine problem.
    if (run.cancelled) return make_error("Cancelled.");
    if (!run.ok) return make_error("the engine could not resample it: " + run.problem);
    const auto produced = runner::find_first_with_extension(out_folder, "dds");
    if (!produced) return make_error("the engine wrote no DDS file");
    auto bytes = read_whole_file(*produced);
    if (!bytes) return bytes.failure();
    auto dds = read_dds_texture(std::make_shared<const ByteBuffer>(std::move(*bytes)));
    if (!dds) return make_error("the engine's file cannot be read: " + dds.error());
    // The empty case has to come first, because the other tests look inside the texture.
    if (!*dds || (*dds)->format != written_as(facts.engine->format) || (*dds)->width != width ||
        (*dds)->height != height) {
        return make_error("the engine's file is not the texture asked for");
    }
    // The copy keeps the name and the format; only size, level count and data change. For a
    // one-channel texture the format therefore stays its own, though the engine wrote four
    // channels.
    DictionaryTexture halved = texture;
    halved.width = width;
    halved.height = height;
    halved.levels = 1;
    const auto pixels = (*dds)->data.span();
    if (const auto channel = facts.engine->channel) {
        // One byte is kept from each four-byte pixel: a 4x2 result has 32 bytes and gives a plane
        // of 8, whose byte 3 comes from pixels[12 + channel].
        ByteBuffer plane(pixels.size() / 4);
        for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = pixels[4 * i + *channel];
        halved.data = own_bytes(std::move(plane));
    } else {
        halved.data = own_bytes(ByteBuffer(pixels.begin(), pixels.end()));
    }
    return halved;
}

}  // namespace

// The closure owns the engine path but holds only a pointer to the cancel source, which must
// outlive the halver.
Halver engine_halver(fs::path engine, const platform::CancelSource* cancel) {
    return [engine = std::move(engine), cancel](const DictionaryTexture& texture) {
        return halve_with(engine, cancel, texture);
    };
}

}  // namespace texmint::ytd
