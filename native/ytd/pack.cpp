/*
 * Turns a list of paths into texture files, and those files into one dictionary in memory. Folders
 * are expanded first, then names are checked for clashes, then each file either goes in as it was
 * read or passes through a conversion in a temporary folder. The lists of inputs, names and
 * textures share one index from start to end, which is how a converted file finds its way back to
 * its name. The first problem met ends the work with an error, so no partial dictionary is
 * returned.
 */
#include "ytd/pack.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "convert/driver.h"
#include "convert/type_from_name.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runner/work_folders.h"
#include "ytd/dds_file.h"
#include "ytd/read_dictionary.h"

namespace texmint::ytd {
namespace {

namespace fs = std::filesystem;

// Compared with the output of extension_of, so entries must be lower case and have no dot.
constexpr std::string_view kExtensions[] = {"png", "jpg", "jpeg", "tga", "bmp", "dds"};

// "Wall.PNG" gives "png"; a file without an extension gives an empty string, which matches nothing
// in the list.
std::string extension_of(const fs::path& path) {
    std::string ext = platform::path_text_lossy(path.extension());
    if (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
    return platform::ascii_lower(ext);
}

}  // namespace

Result<std::optional<DdsTexture>> read_dds_input(const fs::path& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return bytes.failure();
    auto read = read_dds_texture(std::make_shared<const ByteBuffer>(std::move(*bytes)));
    // The DDS reader sees only bytes, so the path is put in front of its message here.
    if (!read) return make_error(platform::path_text_lossy(path) + ": " + read.error());
    return read;
}

Result<std::vector<std::string>> texture_names(const std::vector<fs::path>& inputs) {
    std::map<std::uint32_t, std::size_t> keys;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::string name = platform::path_text_lossy(inputs[i].stem());
        // The map keeps the index of the first input for each key. For "a/Wall.png" and
        // "b/wall.dds" the second insertion is refused and `at` still points at index 0, which
        // lets the message name both files.
        const auto [at, added] = keys.try_emplace(texture_key(name), i);
        if (!added) {
            return make_error("two inputs make the texture \"" + name +
                              "\": " + platform::path_text_lossy(inputs[at->second]) + " and " +
                              platform::path_text_lossy(inputs[i]));
        }
        names.push_back(std::move(name));
    }
    return names;
}

Dictionary dictionary_of(const std::vector<std::string>& names, std::vector<DdsTexture> textures) {
    Dictionary dictionary = new_dictionary();
    // Pairs by position and stops at the end of the shorter list. The pixel data is moved out of
    // `textures`, which the function owns.
    for (std::size_t i = 0; i < names.size() && i < textures.size(); ++i) {
        DdsTexture& dds = textures[i];
        dictionary.textures.push_back(new_texture(names[i], dds.format, dds.width, dds.height,
                                                  dds.levels, std::move(dds.data)));
    }
    return dictionary;
}

bool is_packable_extension(std::string_view ext) {
    return std::find(std::begin(kExtensions), std::end(kExtensions), ext) != std::end(kExtensions);
}

Result<std::vector<fs::path>> pack_inputs(const std::vector<std::string>& paths) {
    std::vector<fs::path> files;
    for (const std::string& text : paths) {
        const fs::path path = platform::path_from_text(text);
        const auto facts = platform::file_facts(path);
        if (!facts) return make_error(text + ": no such file or folder, or it cannot be read");
        if (!facts->is_folder) {
            // A file named directly is taken whatever its extension; only the contents of folders
            // are filtered.
            files.push_back(path);
            continue;
        }
        const auto entries = platform::list_folder(path);
        if (!entries) return make_error(text + ": the folder cannot be listed");
        std::vector<fs::path> found;
        for (const platform::FolderEntry& entry : *entries) {
            const fs::path file = path / entry.name;
            if (!is_packable_extension(extension_of(file))) continue;
            if (entry.kind == platform::EntryKind::kFolder) continue;
            // The listing could not tell what this entry is, so the file system is asked. An entry
            // that still cannot be read is left out quietly, whereas a path the caller named gives
            // an error.
            if (entry.kind == platform::EntryKind::kUnknown) {
                const auto kind = platform::file_facts(file);
                if (!kind || kind->is_folder) continue;
            }
            found.push_back(file);
        }
        // Sorting is done per folder, so the order of the given paths stands: "b.png" and then a
        // folder with z.png and a.png give b.png, a.png, z.png. A file named both directly and
        // through its folder appears twice, and texture_names then refuses it.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    // A texture is named after its file and converted by its path's text: a path that is not
    // text would give a garbled name, or a conversion of a file that is not there.
    for (const fs::path& file : files) {
        if (platform::path_text(file)) continue;
        // Its bytes as they are, for the message to show them escaped.
        const std::string shown = platform::path_argument(file);
        if (!platform::path_text(file.filename())) {
            return make_error(shown +
                              ": the name is not valid UTF-8 text, so it cannot name a texture; "
                              "rename the file to use it");
        }
        return make_error(shown +
                          ": a folder's name in the path is not valid UTF-8 text, so the file "
                          "cannot be converted; rename the folder to use it");
    }
    return files;
}

Result<PackResult> pack_textures(const std::vector<fs::path>& inputs,
                                 const PackSettings& settings) {
    // Names first: two inputs that would make one texture (one key) stop everything.
    const auto names = texture_names(inputs);
    if (!names) return names.failure();
    PackResult result;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        result.textures.push_back({inputs[i], (*names)[i], false});
    }
    // DDS files the dictionary holds as they are; the rest are converted.
    std::vector<std::optional<DdsTexture>> textures(inputs.size());
    std::vector<std::size_t> to_convert;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (extension_of(inputs[i]) == "dds") {
            auto read = read_dds_input(inputs[i]);
            if (!read) return read.failure();
            textures[i] = std::move(*read);
        }
        // Catches two cases: files that are not DDS, and DDS files whose format a dictionary does
        // not hold, for which the read succeeded but gave no texture.
        if (!textures[i]) to_convert.push_back(i);
    }
    std::optional<runner::WorkFolder> work;  // removed when done
    if (!to_convert.empty()) {
        auto folder = runner::create_work_folder("ytd pack");
        if (!folder) return folder.failure();
        work = std::move(*folder);
        std::vector<TextureInput> batch;
        for (std::size_t i : to_convert) {
            // The settings are shared by the whole batch; only path and type differ per file.
            TextureInput input = settings.settings;
            input.path = platform::path_text_lossy(inputs[i]);
            input.type = convert::unchosen_type_for_path(input.path);  // as convert takes it
            batch.push_back(std::move(input));
        }
        // Every stem is distinct (checked above), so one folder holds every result.
        const ConvertOptions options{OutputMode::kCustom, ExistingMode::kReplace,
                                     platform::path_text_lossy(work->path()), PackMode::kNone};
        convert::BatchSettings batch_settings;
        batch_settings.jobs = settings.jobs;
        batch_settings.cancel = settings.cancel;
        // Wrapped only when there is a callback, since calling an empty std::function throws.
        if (settings.progress) {
            batch_settings.progress = [&](const convert::TextureEnd& end) {
                settings.progress(end.done, end.total);
            };
        }
        const auto report = convert::convert_textures(batch, options, batch_settings);
        if (!report) return report.failure();
        // Comes before the failures and the count, so that a cancelled batch is not reported as a
        // failed conversion.
        if (settings.cancel && settings.cancel->cancelled()) return make_error("Cancelled.");
        // Returns on its first pass, so only the first failure is named.
        for (const Failure& failure : report->failures) {
            return make_error("Could not convert " + failure.path + ": " + failure.reason);
        }
        // Each output fills one slot below, and every slot must be full when they are unwrapped at
        // the end.
        if (report->outputs.size() != to_convert.size()) {
            return make_error("Could not convert every texture");
        }
        for (const ConvertOutput& output : report->outputs) {
            // Outputs are matched by path text, not by position, so `source` must be the text
            // given as input.path. With a.dds kept as it is and b.png and c.png converted,
            // to_convert is {1, 2}; the output of c.png is found at batch position 1 and so fills
            // slot 2.
            const auto at = std::find_if(batch.begin(), batch.end(), [&](const TextureInput& t) {
                return t.path == output.source;
            });
            const std::size_t i = to_convert[static_cast<std::size_t>(at - batch.begin())];
            auto read = read_dds_input(platform::path_from_text(output.output));
            if (!read) return read.failure();
            // A result that would itself need converting counts as a failure; there is no second
            // attempt.
            if (!*read) return make_error("Could not convert " + output.source);
            textures[i] = std::move(*read);
            result.textures[i].converted = true;
        }
    }
    std::vector<DdsTexture> read;
    // Unwraps without a test: each slot was filled either by the DDS read or by a conversion
    // output.
    for (std::optional<DdsTexture>& texture : textures) read.push_back(std::move(*texture));
    result.dictionary = dictionary_of(*names, std::move(read));
    return result;
}

}  // namespace texmint::ytd
