#include "convert/driver.h"

#include "convert/batch.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "convert/decisions.h"
#include "convert/engine.h"
#include "convert/placement.h"
#include "platform/text.h"

namespace texmint::convert {

namespace fs = std::filesystem;

namespace {

enum class Verdict { kConverted, kSkipped, kFailed };

struct TextureOutcome {
    Verdict verdict = Verdict::kFailed;
    ConvertOutput output;  // filled when converted
};

TextureOutcome failed() {
    return {};
}

// The existing-file mode applied to the target: the path to write, or the verdict that
// ends the texture here (skipped, or failed when no free name is left).
struct TargetDecision {
    Verdict verdict = Verdict::kConverted;
    std::string target;
};

TargetDecision decide_target(std::string_view target, const ConvertOptions& options) {
    if (options.existing_mode == "skip") {
        if (exists_at(platform::path_from_text(target))) return {Verdict::kSkipped, {}};
        return {Verdict::kConverted, std::string(target)};
    }
    if (options.existing_mode == "rename") {
        std::optional<std::string> numbered = numbered_copy_path(target);
        if (!numbered) return {Verdict::kFailed, {}};
        return {Verdict::kConverted, *numbered};
    }
    return {Verdict::kConverted, std::string(target)};
}

// Runs the engine into a fresh work folder and moves its file onto `target`.
bool encode_into(const fs::path& engine, const TextureInput& texture,
                 const CompressionChoice& choice, const std::string& target) {
    Result<fs::path> work = create_work_folder(texture.path);
    if (!work) return false;
    bool placed = false;
    if (run_engine(engine, engine_arguments(texture, choice, *work))) {
        if (std::optional<fs::path> produced = find_engine_output(*work)) {
            placed = place_output(*produced, platform::path_from_text(target)).ok();
        }
    }
    remove_work_folder(*work);
    return placed;
}

TextureOutcome convert_one(const fs::path& engine, const TextureInput& texture,
                           const ConvertOptions& options) {
    if (!exists_at(platform::path_from_text(texture.path))) return failed();
    std::string folder = output_folder_for(texture.path, options);
    if (folder.find('\0') != std::string::npos) return failed();  // names no folder
    std::error_code ec;
    fs::create_directories(platform::path_from_text(folder), ec);
    if (ec) return failed();
    TargetDecision target = decide_target(target_path_for(texture.path, folder), options);
    if (target.verdict != Verdict::kConverted) return {target.verdict, {}};
    CompressionChoice choice = choose_compression(texture);
    if (!encode_into(engine, texture, choice, target.target)) return failed();
    return {Verdict::kConverted,
            {texture.path, platform::utf8_lossy(target.target), std::string(choice.label)}};
}

}  // namespace

std::string summary_message(std::size_t converted, std::size_t skipped, std::size_t failed) {
    return std::to_string(converted) + " converted \u00b7 " + std::to_string(skipped) +
           " skipped \u00b7 " + std::to_string(failed) + " failed";
}

Result<ConvertReport> convert_textures(const std::vector<TextureInput>& files,
                                       const ConvertOptions& options, const ProgressFn& progress) {
    return convert_batch(locate_engine(), files, options, progress);
}

Result<ConvertReport> convert_batch(const Result<fs::path>& engine,
                                    const std::vector<TextureInput>& files,
                                    const ConvertOptions& options, const ProgressFn& progress) {
    if (!engine) return make_error(engine.error());
    ConvertReport report;
    for (std::size_t i = 0; i < files.size(); ++i) {
        TextureOutcome outcome = convert_one(*engine, files[i], options);
        switch (outcome.verdict) {
            case Verdict::kConverted:
                report.converted.push_back(files[i].path);
                report.outputs.push_back(std::move(outcome.output));
                break;
            case Verdict::kSkipped:
                report.skipped.push_back(files[i].path);
                break;
            case Verdict::kFailed:
                report.failed.push_back(files[i].path);
                break;
        }
        if (progress) progress(i + 1, files.size());
    }
    report.message =
        summary_message(report.converted.size(), report.skipped.size(), report.failed.size());
    return report;
}

}  // namespace texmint::convert
