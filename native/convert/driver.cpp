#include "convert/driver.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

#include "convert/batch_plan.h"
#include "convert/decisions.h"
#include "convert/mip_decision.h"
#include "convert/output_folders.h"
#include "convert/placement.h"
#include "convert/scheduler.h"
#include "convert/target_claims.h"
#include "platform/path_parts.h"
#include "platform/system.h"
#include "platform/text.h"
#include "runner/engine.h"
#include "runner/work_folders.h"

namespace texmint::convert {

namespace fs = std::filesystem;

namespace {

// How often a texture that another process beat to its numbered name tries the next one.
constexpr int kPlacementAttempts = 32;

struct Outcome {
    Verdict verdict = Verdict::kFailed;
    std::string output;       // kConverted: the DDS written
    std::string label;        // kConverted: the format's label
    std::string reason;       // kFailed
    MipChoice mips;           // kConverted: how its mipmaps were made
    bool up_to_date = false;  // kSkipped: its result was up to date
};

std::string shown(std::string_view text) {
    return platform::utf8_lossy(text);
}

// The bytes of a DDS file of `width` x `height` with its full chain in `choice`'s format.
std::uint64_t dds_bytes(std::uint32_t width, std::uint32_t height,
                        const CompressionChoice& choice) {
    if (width == 0 || height == 0) return 0;
    const std::uint64_t block = choice.format == kOpaque.format ? 8 : 16;
    std::uint64_t bytes = 148;  // the header with its DX10 part, at most
    for (std::uint64_t w = width, h = height;;
         w = std::max<std::uint64_t>(1, w / 2), h = std::max<std::uint64_t>(1, h / 2)) {
        bytes += (w + 3) / 4 * ((h + 3) / 4) * block;
        if (w == 1 && h == 1) break;
    }
    return bytes;
}

// Runs the engine into a fresh work folder and places its file, keeping to the plan.
class TextureJob {
  public:
    TextureJob(const fs::path& engine, const BatchSettings& settings, TargetClaims& claims,
               OutputFolders& folders)
        : engine_(engine), settings_(settings), claims_(claims), folders_(folders) {}

    Outcome run(const TextureInput& texture, const Plan& plan) const {
        if (cancelled()) return {Verdict::kCancelled, {}, {}, {}, {}};
        // The transparency is read once, for the format and for the mipmaps' decision.
        const bool auto_mips = settings_.mip_options && texture.mips == MipMode::kAuto;
        const bool forced = texture.compression != Compression::kAuto;
        const AlphaKnowledge alpha =
            forced && !auto_mips ? texture.has_alpha : texture_alpha(texture);
        const CompressionChoice choice = choose_compression(texture, alpha);
        const MipChoice mips =
            settings_.mip_options
                ? decide_mips(texture, alpha)
                : MipChoice{MipMode::kPlain, std::string(kEngineWithoutMipOptions)};
        Result<runner::WorkFolder> work = runner::create_work_folder(texture.path);
        if (!work) return failed(work.error());
        return encode_and_place(texture, plan, choice, mips, *work);  // the work folder goes after
    }

  private:
    static Outcome failed(std::string reason) {
        return {Verdict::kFailed, {}, {}, std::move(reason), {}};
    }

    bool cancelled() const { return settings_.cancel != nullptr && settings_.cancel->cancelled(); }

    // Every engine may use every core: measured over a batch of mixed sizes, engines sharing the
    // cores keep them all busy (one big texture with all of them while the small ones come and
    // go), where one core per engine left the big one to finish alone on one core.
    Outcome encode_and_place(const TextureInput& texture, const Plan& plan,
                             const CompressionChoice& choice, const MipChoice& mips,
                             const runner::WorkFolder& work) const {
        const runner::EngineRun run =
            runner::run_engine(engine_,
                               engine_arguments(texture, choice, work.path(),
                                                mip_arguments(mips.mode), plan.source_size),
                               {settings_.cancel, 0});
        // An engine that ended because of the user's interrupt (the terminal sends it to the
        // whole process group) was cancelled too, not failed.
        if (run.cancelled || (!run.ok && cancelled())) return {Verdict::kCancelled, {}, {}, {}, {}};
        // An engine that could not write its file on a full volume says so in its own words,
        // if at all: what tells is that its file does not fit in the room that is left.
        if (!run.ok &&
            runner::has_no_room_for(work.path(), dds_bytes(plan.width, plan.height, choice))) {
            return failed(runner::work_volume_full_message(work.path().parent_path()));
        }
        if (!run.ok) return failed("The engine could not read this file: " + run.problem);
        const std::optional<fs::path> produced = find_engine_output(work.path());
        if (!produced) return failed("The engine wrote no DDS file.");
        if (cancelled()) return {Verdict::kCancelled, {}, {}, {}, {}};
        Outcome placed = place(texture, plan, *produced, std::string(choice.label), work);
        placed.mips = mips;
        return placed;
    }

    // Makes the output folder and moves the file in; a numbered name that another program took
    // meanwhile gives way to the next free one, a name another program wrote under "skip"
    // makes the texture skipped, and a folder removed meanwhile is made again once.
    Outcome place(const TextureInput& texture, const Plan& plan, const fs::path& produced,
                  std::string label, const runner::WorkFolder& work) const {
        const platform::TemporaryNote note = [&work](const fs::path& temporary) {
            work.note_temporary(temporary);
        };
        std::string target = plan.target;
        bool folder_made_again = false;
        if (const std::error_code ec = folders_.ensure(platform::path_from_text(plan.folder))) {
            return failed(output_folder_failure(plan.folder, ec));
        }
        for (int attempt = 0; attempt < kPlacementAttempts; ++attempt) {
            const PlaceResult placed =
                place_output(produced, platform::path_from_text(target), plan.move, note);
            if (!placed.problem) {
                return {
                    Verdict::kConverted, platform::utf8_lossy(target), std::move(label), {}, {}};
            }
            if (*placed.problem == PlaceProblem::kFolderMissing && !folder_made_again) {
                folder_made_again = true;
                if (folders_.ensure(platform::path_from_text(plan.folder))) {
                    return failed(placed.message);
                }
                continue;
            }
            if (*placed.problem != PlaceProblem::kTaken) return failed(placed.message);
            if (plan.base_target.empty()) return {Verdict::kSkipped, {}, {}, {}, {}};
            const auto next =
                claims_.claim_free_name(platform::PathParts(plan.base_target), texture.path);
            if (!next) break;
            target = *next;
        }
        return failed("No free name is left beside " + shown(plan.base_target) + ".");
    }

    const fs::path& engine_;
    const BatchSettings& settings_;
    TargetClaims& claims_;
    OutputFolders& folders_;
};

// Collects the outcomes and tells the progress callback, one texture at a time.
class Progress {
  public:
    Progress(const std::vector<TextureInput>& files, const ProgressFn& report)
        : files_(files), report_(report), outcomes_(files.size()) {}

    void end(std::size_t index, Outcome outcome) {
        std::lock_guard<std::mutex> guard(lock_);
        outcomes_[index] = std::move(outcome);
        if (outcomes_[index].verdict == Verdict::kCancelled) return;  // the report tells
        ++done_;
        if (!report_) return;
        const Outcome& ended = outcomes_[index];
        TextureEnd event{done_, files_.size(), index, ended.verdict, files_[index].path, {}, {},
                         {}};
        if (ended.verdict == Verdict::kConverted)
            event.output = ended.output, event.mips = ended.mips;
        if (ended.verdict == Verdict::kFailed) event.reason = ended.reason;
        report_(event);
    }

    // Marks a texture that never started; no event.
    void never_started(std::size_t index) {
        outcomes_[index] = {Verdict::kCancelled, {}, {}, {}, {}};
    }

    ConvertReport report() const {
        ConvertReport report;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            const std::string& path = files_[i].path;
            const Outcome& outcome = outcomes_[i];
            switch (outcome.verdict) {
                case Verdict::kConverted:
                    report.converted.push_back(path);
                    report.outputs.push_back(
                        {path, outcome.output, outcome.label, outcome.mips.mode, std::nullopt});
                    break;
                case Verdict::kSkipped:
                    report.skipped.push_back(path);
                    if (outcome.up_to_date) report.up_to_date.push_back(path);
                    break;
                case Verdict::kFailed:
                    report.failed.push_back(path);
                    report.failures.push_back({path, outcome.reason});
                    break;
                case Verdict::kCancelled:
                    report.cancelled.push_back(path);
                    break;
            }
        }
        report.message = summary_message(report.converted.size(), report.skipped.size(),
                                         report.failed.size(), report.cancelled.size());
        return report;
    }

  private:
    const std::vector<TextureInput>& files_;
    const ProgressFn& report_;
    std::mutex lock_;
    std::vector<Outcome> outcomes_;
    std::size_t done_ = 0;
};

std::vector<std::string> source_paths(const std::vector<TextureInput>& files) {
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const TextureInput& file : files) paths.push_back(file.path);
    return paths;
}

}  // namespace

std::string summary_message(std::size_t converted, std::size_t skipped, std::size_t failed,
                            std::size_t cancelled) {
    std::string message = std::to_string(converted) + " converted \u00b7 " +
                          std::to_string(skipped) + " skipped \u00b7 " + std::to_string(failed) +
                          " failed";
    if (cancelled > 0) message += " \u00b7 " + std::to_string(cancelled) + " cancelled";
    return message;
}

Result<ConvertReport> convert_textures(const std::vector<TextureInput>& files,
                                       const ConvertOptions& options,
                                       const BatchSettings& settings) {
    const Result<fs::path> engine = runner::locate_engine();
    if (!engine) return engine.failure();
    BatchSettings asked = settings;
    asked.mip_options = runner::engine_has_mip_options(*engine);
    return convert_batch(engine, files, options, asked);
}

Result<ConvertReport> convert_batch(const Result<fs::path>& engine,
                                    const std::vector<TextureInput>& files,
                                    const ConvertOptions& options, const BatchSettings& settings) {
    if (!engine) return engine.failure();
    if (Status checked = check_relative_paths(files); !checked) return checked.failure();
    TargetClaims claims(source_paths(files));
    Progress progress(files, settings.progress);

    // The names first, in request order; then the encoding, side by side.
    std::vector<std::size_t> to_encode;
    std::vector<Plan> plans(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (settings.cancel != nullptr && settings.cancel->cancelled()) {
            progress.never_started(i);
            continue;
        }
        plans[i] = plan_texture(files[i], options, claims, Estimates::kWanted);
        if (plans[i].kind == Plan::Kind::kEncode) {
            to_encode.push_back(i);
        } else if (plans[i].kind == Plan::Kind::kSkip) {
            progress.end(i, {Verdict::kSkipped, {}, {}, {}, {}, plans[i].up_to_date});
        } else {
            progress.end(i, {Verdict::kFailed, {}, {}, plans[i].reason, {}});
        }
    }

    // The biggest first: the small ones then fill the cores while it runs, instead of one big
    // texture running alone at the end. (The names are decided already; the report keeps the
    // request's order whatever the order of the work.)
    std::stable_sort(to_encode.begin(), to_encode.end(), [&](std::size_t a, std::size_t b) {
        return plans[a].memory > plans[b].memory;
    });
    std::vector<std::uint64_t> memory;
    for (std::size_t i : to_encode) memory.push_back(plans[i].memory);
    const Schedule schedule{
        settings.jobs > 0 ? settings.jobs : default_workers(),
        settings.memory_budget > 0 ? settings.memory_budget : default_memory_budget(),
        settings.cancel};
    OutputFolders folders;
    const TextureJob job(*engine, settings, claims, folders);
    run_side_by_side(
        memory, schedule,
        [&](std::size_t n) {
            const std::size_t i = to_encode[n];
            if (settings.started) settings.started(i);
            progress.end(i, job.run(files[i], plans[i]));
        },
        [&](std::size_t n) { progress.never_started(to_encode[n]); });
    folders.remove_left_empty();
    return progress.report();
}

}  // namespace texmint::convert
