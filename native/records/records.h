// The records that travel between the page (or the command line) and the native side.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/choices.h"

namespace texmint {

// The folder beside each source that the results go into by default.
inline constexpr std::string_view kOutputFolderName = "DDS Output";

// Alpha knowledge: yes, no, or not known (nullopt); true/false/null on the wire.
using AlphaKnowledge = std::optional<bool>;

// One supported image file found by scan_paths.
struct ScannedTexture {
    std::string path;
    std::string name;
    std::string relative_path;
    std::string ext;
    std::uint64_t size = 0;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    AlphaKnowledge has_alpha;
};

// A texture dictionary (a .ytd file, any letter case) that scan_paths met in a walk or was
// given; named as a ScannedTexture is.
struct FoundDictionary {
    std::string path;
    std::string name;
    std::string relative_path;
    std::uint64_t size = 0;
};

// Something scan_paths met and could not take (a folder it could not read, a file that is not
// a regular one, a name that is not valid text, a texture FiveM does not take), with why, in
// the user's words.
struct ScanProblem {
    std::string path;
    std::string reason;
    bool is_folder = false;  // the path names a folder (for the command line; not on the wire)
    // The path's own bytes where they are not valid text (POSIX), so that the command line can
    // name the file exactly (escaped); empty otherwise. Not on the wire.
    std::string raw_path = {};
};

// The detailed answer of scan_paths: each list in the order the walk met its entries. A
// cancelled scan answers empty lists and `cancelled`.
struct ScanResult {
    std::vector<ScannedTexture> textures;
    std::vector<FoundDictionary> dictionaries;
    std::vector<ScanProblem> problems;
    bool cancelled = false;
};

// The mipmap mode "auto" picks for a texture, and why, in the user's words.
struct MipChoice {
    MipMode mode = MipMode::kPlain;
    std::string reason;
};

// What "auto" picks for one file under each texture type, in the order of kTextureTypes.
using MipChoicesByType = std::array<MipChoice, 5>;

// What inspect_textures found out about one file: transparency from its pixels, size from
// its header, and when asked, the mipmaps "auto" makes of it.
struct InspectedTexture {
    std::string path;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    AlphaKnowledge has_alpha;
    std::optional<MipChoicesByType> mips;
    // Why the file is no texture to convert, when it is not: it cannot be read, is not a
    // regular file, or is a DDS cube map, array or volume.
    std::optional<std::string> problem = std::nullopt;
};

// One texture to convert, as the page chose its settings.
struct TextureInput {
    std::string path;  // the report names the texture by this text exactly
    std::string type;  // carried, never decided by
    AlphaKnowledge has_alpha;
    Resolution resolution = Resolution::kOriginal;
    std::uint32_t custom_width = 0;
    std::uint32_t custom_height = 0;
    Compression compression = Compression::kAuto;
    MipMode mips = MipMode::kAuto;  // optional on the wire
    // Its path below the folder it was found in (the scan's relativePath, "textures/body.png");
    // with keep_folders its result goes into the same folders below the custom output folder.
    std::optional<std::string> relative_path = std::nullopt;
};

// The batch-wide options of convert_textures.
struct ConvertOptions {
    OutputMode output_mode = OutputMode::kDdsFolder;
    ExistingMode existing_mode = ExistingMode::kRename;
    std::optional<std::string> custom_output_dir;
    PackMode pack = PackMode::kNone;  // optional on the wire: missing or null reads as "none"
    // With a custom output folder: each result below it in the folders of its texture's
    // relative_path, instead of all side by side.
    bool keep_folders = false;
    // Leave alone each texture whose result is up to date (see OutputPlan).
    bool skip_up_to_date = false;
};

// One DDS file produced by convert_textures.
struct ConvertOutput {
    std::string source;
    std::string output;
    std::string compression;         // the format's label, "DXT1 / BC1" and so on
    MipMode mips = MipMode::kPlain;  // how its mipmaps were made (never "auto")
    // Packed into a dictionary: the texture's name in it (`output` is the dictionary).
    std::optional<std::string> texture;
};

// Why one texture failed, in the user's words.
struct Failure {
    std::string path;
    std::string reason;
};

// One texture dictionary written by a conversion that packs each folder ("pack": "ytd").
struct PackedDictionary {
    std::string folder;  // the source folder, as the textures' paths name it
    std::string output;  // the .ytd written
    std::size_t textures = 0;
    std::uint64_t graphics_bytes = 0;
    bool over_budget = false;  // its graphics memory is above FiveM's 16 MiB
};

// The result of convert_textures. Every texture sent is in exactly one of converted, failed,
// skipped and cancelled; each list keeps the request's order.
struct ConvertReport {
    std::vector<std::string> converted;
    std::vector<std::string> failed;
    std::vector<std::string> skipped;
    std::vector<ConvertOutput> outputs;  // one per converted texture
    std::string message;
    std::vector<Failure> failures;               // one per failed texture
    std::vector<std::string> cancelled;          // not converted because the batch was cancelled
    std::vector<PackedDictionary> dictionaries;  // with "pack": "ytd", one per folder written
    std::vector<std::string> up_to_date;  // of `skipped`: left alone as their result was up to date
};

// Where one texture's result goes, as plan_outputs tells it before anything is converted.
struct OutputPlan {
    std::string path;                   // as received
    std::optional<std::string> target;  // its own name: where the result goes when nothing is there
    bool exists = false;                // something is at `target`
    // A file is at `target`, written later than the source was: converting again would
    // make nothing new.
    bool up_to_date = false;
    // Where converting it now would write: `target`, or a numbered copy beside it with "rename";
    // nothing when it would be skipped or fail.
    std::optional<std::string> writes;
    std::optional<std::string> problem;  // why converting it would fail
};

}  // namespace texmint
