/*
 * Converts a batch of textures and saves one dictionary per source folder. The request is split
 * into groups by parent folder, and each group is converted into a temporary folder, read back and
 * saved before the next begins. Whatever happens to a group, each of its textures gets one ending,
 * which is stored under its index in the request and passed to the progress callback unless it was
 * cancelled. The report is built from those stored endings after the last group, so its lists
 * follow the request and not the grouping.
 */
#include "ytd/pack_folders.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "budget/pages.h"
#include "convert/placement.h"
#include "platform/system.h"
#include "platform/text.h"
#include "runner/work_folders.h"
#include "ytd/pack.h"
#include "ytd/save_dictionary.h"

namespace texmint::ytd {

namespace fs = std::filesystem;

namespace {

// The outcome of one texture of the request.
struct Ending {
    // A default Ending means cancelled. The code below relies on this when it writes Ending{}, and
    // a texture that was never given an ending would be reported the same way.
    convert::Verdict verdict = convert::Verdict::kCancelled;
    std::optional<std::string> output;  // kConverted: the dictionary
    std::string label;                  // kConverted: the compression's label
    std::string texture;                // kConverted: its name in the dictionary
    std::string reason;                 // kFailed
    std::optional<MipChoice> mips;      // kConverted: how its mipmaps were made, and why
};

Ending failed(std::string reason) {
    Ending ending;
    ending.verdict = convert::Verdict::kFailed;
    ending.reason = std::move(reason);
    return ending;
}

Ending skipped() {
    Ending ending;
    ending.verdict = convert::Verdict::kSkipped;
    return ending;
}

// One source folder and the textures of the request in it.
struct FolderGroup {
    std::string folder;  // the parent of its textures' path text
    std::vector<std::size_t> indices;
};

// Groups come in the order their folders are first seen, and the map holds each folder's position
// in that list. The paths a/x.png, b/y.png, a/z.png give a with {0, 2} and b with {1}. A group is
// created together with its first index, so none is empty.
std::vector<FolderGroup> group_by_folder(const std::vector<TextureInput>& files) {
    std::vector<FolderGroup> groups;
    std::map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string folder = platform::PathParts(files[i].path).parent_or_dot();
        const auto [found, added] = at.try_emplace(folder, groups.size());
        if (added) groups.push_back({folder, {}});
        groups[found->second].indices.push_back(i);
    }
    return groups;
}

// Hands each ending to the progress callback as it is decided (cancelled ones are not told).
class Endings {
  public:
    // Keeps references to both arguments, which must outlive this object.
    Endings(const std::vector<TextureInput>& files, const convert::ProgressFn& progress)
        : files_(files), progress_(progress), endings_(files.size()) {}

    // Takes the index in the request, not the one in the group. Call it once per texture, as a
    // second call would count it twice in `done`. Cancelled textures are stored but not counted,
    // so after a cancel `done` stays below `total`.
    void end(std::size_t index, Ending ending) {
        endings_[index] = std::move(ending);
        if (endings_[index].verdict == convert::Verdict::kCancelled) return;
        ++done_;
        if (!progress_) return;
        convert::TextureEnd end;
        end.done = done_;
        end.total = files_.size();
        end.index = index;
        end.verdict = endings_[index].verdict;
        end.path = files_[index].path;
        end.output = endings_[index].output;
        end.mips = endings_[index].mips;
        if (end.verdict == convert::Verdict::kFailed) end.reason = endings_[index].reason;
        progress_(end);
    }

    void fail_all(const FolderGroup& group, const std::string& reason) {
        for (std::size_t i : group.indices) end(i, failed(reason));
    }

    const std::vector<Ending>& all() const { return endings_; }

  private:
    const std::vector<TextureInput>& files_;
    const convert::ProgressFn& progress_;
    std::vector<Ending> endings_;
    std::size_t done_ = 0;
};

// The folder's textures converted into `work`, each with its own settings. The endings of the
// textures that did not convert are told here; answers the converted files in the group's
// order, or nothing when the folder cannot be packed.
struct ConvertedGroup {
    std::vector<ConvertOutput> outputs;  // in the group's order
    std::vector<std::optional<MipChoice>> mips;
};

// Returning nothing means that every texture of the group already has its ending, so the caller
// must not end them again. Returning a value means that none has, and the caller still owes them
// all.
std::optional<ConvertedGroup> convert_group(const Result<fs::path>& engine,
                                            const std::vector<TextureInput>& files,
                                            const FolderGroup& group, const fs::path& work,
                                            const convert::BatchSettings& settings,
                                            Endings& endings) {
    std::vector<TextureInput> batch;
    for (std::size_t i : group.indices) batch.push_back(files[i]);
    const ConvertOptions into_work{OutputMode::kCustom, ExistingMode::kReplace,
                                   platform::path_text_lossy(work), PackMode::kNone};
    // Fields are carried over one at a time because the two callbacks cannot be passed on as they
    // are: the inner batch numbers its textures from 0 within the group.
    convert::BatchSettings inner;
    inner.jobs = settings.jobs;
    inner.memory_budget = settings.memory_budget;
    inner.cancel = settings.cancel;
    if (settings.started) {
        // Translates the index back to the request: in a group {0, 2}, inner texture 1 is texture
        // 2 of the request.
        inner.started = [&](std::size_t k) { settings.started(group.indices[k]); };
    }
    ConvertedGroup converted;
    converted.mips.resize(batch.size());
    // The inner events serve only to collect the mipmap choices. They are not passed on, because a
    // texture is not finished until its dictionary is saved.
    inner.progress = [&converted](const convert::TextureEnd& end) {
        if (end.index < converted.mips.size()) converted.mips[end.index] = end.mips;
    };
    const auto report = convert::convert_batch(engine, batch, into_work, inner);
    if (!report) {
        endings.fail_all(group, report.error());
        return std::nullopt;
    }
    // A cancel wins even when every texture converted: the whole group ends as cancelled and
    // nothing is saved.
    if (!report->cancelled.empty() || (settings.cancel && settings.cancel->cancelled())) {
        for (std::size_t i : group.indices) endings.end(i, Ending{});
        return std::nullopt;
    }
    // With one output per texture, outputs[k] is from here on taken to belong to group.indices[k].
    if (report->outputs.size() == batch.size()) {
        converted.outputs = report->outputs;
        return converted;
    }
    // Not every texture converted: the folder is not written, each texture says why.
    std::map<std::string, std::string> reasons;
    // Keyed by path text; if a path is listed twice, emplace keeps the first reason.
    for (const Failure& failure : report->failures) reasons.emplace(failure.path, failure.reason);
    std::string first_failed;
    if (!report->failures.empty()) {
        const platform::PathParts first(report->failures.front().path);
        first_failed = platform::utf8_lossy(first.file_name().value_or(first.text()));
    }
    // If a.png failed and b.png converted, a.png gets its own reason and b.png is told that a.png
    // kept the dictionary from being written.
    for (std::size_t i : group.indices) {
        const auto reason = reasons.find(files[i].path);
        if (reason != reasons.end()) {
            endings.end(i, failed(reason->second));
        } else {
            endings.end(i, failed("Not packed: " + first_failed +
                                  " in the same folder could not be converted, so its dictionary "
                                  "was not written."));
        }
    }
    return std::nullopt;
}

}  // namespace

// The suffix is added to the whole folder name and replaces nothing, so a folder "v1.2" gives
// "v1.2.ytd". A name that is not valid UTF-8 gets the fallback, just as a missing one does.
std::string dictionary_file_name(const platform::PathParts& folder) {
    const auto name = folder.file_name();
    if (!name || name->empty() || !platform::is_valid_utf8(*name)) {
        return std::string(platform::kFallbackStem) + "s.ytd";
    }
    return std::string(*name) + ".ytd";
}

// Each way through the loop body must end every texture of its group exactly once before going on.
// A new early exit has to keep to this, or its textures will be reported as cancelled.
Result<ConvertReport> convert_into_dictionaries(const Result<fs::path>& engine,
                                                const std::vector<TextureInput>& files,
                                                const ConvertOptions& options,
                                                const convert::BatchSettings& settings) {
    if (!engine) return engine.failure();
    Endings endings(files, settings.progress);
    ConvertReport report;
    std::set<std::string> written;  // the dictionaries this batch wrote
    for (const FolderGroup& group : group_by_folder(files)) {
        // Goes on through the remaining groups instead of leaving the loop, so that their textures
        // are given an ending too.
        if (settings.cancel != nullptr && settings.cancel->cancelled()) {
            for (std::size_t i : group.indices) endings.end(i, Ending{});
            continue;
        }
        std::vector<fs::path> paths;
        for (std::size_t i : group.indices)
            paths.push_back(platform::path_from_text(files[i].path));
        // Done before any conversion, so a name clash costs no engine time. The names are in the
        // group's order, like its indices.
        const auto names = texture_names(paths);
        if (!names) {
            endings.fail_all(group, "Cannot pack this folder: " + names.error() + ".");
            continue;
        }
        // The group shares one parent folder, so its first texture can stand for all of them in
        // choosing the output folder.
        const platform::PathParts first(files[group.indices.front()].path);
        const std::string out_folder = convert::output_folder_for(first, options);
        const platform::PathParts folder_parts(group.folder);
        const fs::path target = platform::path_from_text(out_folder) /
                                platform::path_from_text(dictionary_file_name(folder_parts));
        const std::string target_text = platform::path_text_lossy(target);
        // Two folders such as a/wheels and b/wheels both aim at wheels.ytd when one output folder
        // is chosen. Replacing would lose the first dictionary, and skipping would pass it off as
        // one that was there before, so this test must stay ahead of the skip test. In rename mode
        // the save is left to settle the name.
        if (written.count(target_text) != 0 && options.existing_mode != ExistingMode::kRename) {
            endings.fail_all(group,
                             "Another folder of this batch already wrote " + target_text + ".");
            continue;
        }
        // Tested before converting, to spare the engine work. The save can still answer that it
        // skipped, and that is handled further down.
        if (options.existing_mode == ExistingMode::kSkip && convert::exists_at(target)) {
            for (std::size_t i : group.indices) {
                endings.end(i, skipped());
            }
            continue;
        }
        const auto work_folder = runner::create_work_folder(group.folder);
        if (!work_folder) {
            endings.fail_all(group, work_folder.error());
            continue;
        }
        // The work folder is removed with everything in it when this group is done.
        const auto converted =
            convert_group(engine, files, group, work_folder->path(), settings, endings);
        if (!converted) continue;
        std::vector<DdsTexture> textures;
        std::string problem;
        for (const ConvertOutput& output : converted->outputs) {
            auto read = read_dds_input(platform::path_from_text(output.output));
            // A converted file that reads well but holds no texture a dictionary can take is a
            // problem as well. One such file fails the whole group, since a dictionary with a
            // texture left out is not to be written.
            if (!read || !*read) {
                problem = read ? "Could not read the converted " + output.output : read.error();
                break;
            }
            textures.push_back(std::move(**read));
        }
        if (!problem.empty()) {
            endings.fail_all(group, problem);
            continue;
        }
        // A cancelled batch makes no output folder.
        if (settings.cancel != nullptr && settings.cancel->cancelled()) {
            for (std::size_t i : group.indices) endings.end(i, Ending{});
            continue;
        }
        std::error_code ec;
        // A folder that already exists is not an error here. It is created only now, so a group
        // that failed to convert leaves no empty output folder behind.
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            endings.fail_all(group, "Could not create the output folder " + out_folder + ": " +
                                        platform::describe(ec));
            continue;
        }
        const auto saved = save_dictionary(dictionary_of(*names, std::move(textures)), target,
                                           options.existing_mode);
        if (!saved) {
            endings.fail_all(group, saved.error());
            continue;
        }
        if (saved->placed.skipped) {
            for (std::size_t i : group.indices) {
                endings.end(i, skipped());
            }
            continue;
        }
        // The path the save reports, not `target`, since a rename can make them differ. Later
        // groups are checked against this path.
        const std::string placed = platform::path_text_lossy(saved->placed.path);
        written.insert(placed);
        // A dictionary over the limit is still saved and only flagged; one exactly at the limit is
        // not flagged.
        report.dictionaries.push_back({group.folder, placed, group.indices.size(),
                                       saved->graphics_bytes,
                                       saved->graphics_bytes > budget::kDictionaryLimit});
        // One k runs through the indices, outputs, names and mipmap choices, which all follow the
        // group's order.
        for (std::size_t k = 0; k < group.indices.size(); ++k) {
            Ending ending;
            ending.verdict = convert::Verdict::kConverted;
            ending.output = placed;
            ending.label = converted->outputs[k].compression;
            ending.texture = (*names)[k];
            ending.mips = converted->mips[k];
            endings.end(group.indices[k], std::move(ending));
        }
    }
    // Walks the request rather than the groups. In the order a/x.png, b/y.png, a/z.png the endings
    // came as 0, 2, 1, but the report lists 0, 1, 2.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Ending& ending = endings.all()[i];
        switch (ending.verdict) {
            case convert::Verdict::kConverted:
                report.converted.push_back(files[i].path);
                // `output` is set wherever the verdict is converted, so it can be read without a
                // test. The mipmap choice may be missing, and then the plain mode is reported.
                report.outputs.push_back({files[i].path, *ending.output, ending.label,
                                          ending.mips ? ending.mips->mode : MipMode::kPlain,
                                          ending.texture});
                break;
            case convert::Verdict::kSkipped:
                report.skipped.push_back(files[i].path);
                break;
            case convert::Verdict::kFailed:
                report.failed.push_back(files[i].path);
                report.failures.push_back({files[i].path, ending.reason});
                break;
            case convert::Verdict::kCancelled:
                report.cancelled.push_back(files[i].path);
                break;
        }
    }
    // Each texture went into exactly one of the four lists, so these counts add up to the size of
    // the request.
    report.message = convert::summary_message(report.converted.size(), report.skipped.size(),
                                              report.failed.size(), report.cancelled.size());
    return report;
}

}  // namespace texmint::ytd
