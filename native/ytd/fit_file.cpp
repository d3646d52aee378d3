/*
 * Takes one dictionary file through reading, shrinking and writing, announcing each stage as it
 * starts. Cancellation is checked between the stages and also handed to the fitting itself, but
 * not checked here once writing has begun. A dictionary already within the limit returns before
 * the writing stage, so its destination is never touched.
 */
#include "ytd/fit_file.h"

#include <system_error>

#include "platform/text.h"
#include "ytd/halve.h"
#include "ytd/read_dictionary.h"
#include "ytd/save_dictionary.h"

namespace texmint::ytd {

namespace fs = std::filesystem;

namespace {

bool cancelled(const FitFileSettings& settings) {
    return settings.cancel != nullptr && settings.cancel->cancelled();
}

void announce(const FitFileSettings& settings, FitStage stage) {
    if (settings.stage) settings.stage(stage);
}

Result<SavedDictionary> write_fitted(const Dictionary& dictionary, const fs::path& source,
                                     const FitFileSettings& settings) {
    if (settings.destination == FitDestination::kInPlace) {
        return replace_dictionary(dictionary, source);
    }
    // With the default destination, "a/b.ytd" goes to "a/Fitted/b.ytd".
    const fs::path into = settings.destination == FitDestination::kFolder
                              ? settings.folder
                              : source.parent_path() / platform::path_from_text(kFittedFolderName);
    // A folder that already exists is not an error, so repeated fits can share one.
    std::error_code ec;
    fs::create_directories(into, ec);
    if (ec) {
        return make_error("Could not create the folder " + platform::path_text_lossy(into) + ": " +
                          ec.message());
    }
    return save_dictionary(dictionary, into / source.filename(), ExistingMode::kRename);
}

}  // namespace

Result<FitFileReport> fit_file(const fs::path& source, const FitFileSettings& settings) {
    const std::string named = platform::path_text_lossy(source);
    announce(settings, FitStage::kReading);
    const auto dictionary = read_dictionary_file(source);
    if (!dictionary) return dictionary.failure();
    if (cancelled(settings)) return make_error("Cancelled.");

    announce(settings, FitStage::kShrinking);
    // An empty Halver tells fit_dictionary that single-level textures cannot shrink; the missing
    // engine becomes an error only if the limit is then out of reach.
    const Halver halve =
        settings.engine ? engine_halver(*settings.engine, settings.cancel) : Halver{};
    auto fitted = fit_dictionary(*dictionary, settings.limit, halve, settings.cancel);
    if (!fitted) {
        // A cancelled fit also comes back as a failure, so this is asked first to keep it from
        // being reported as a fault of the dictionary.
        if (cancelled(settings)) return make_error("Cancelled.");
        if (!settings.engine) {
            return make_error(named + ": " + fitted.error() + " (" + settings.engine.error() + ")");
        }
        return make_error(named + ": " + fitted.error());
    }
    FitFileReport report;
    report.graphics_before = fitted->graphics_before;
    // Stands for a dictionary left alone; after a write it is replaced by the figure of the saved
    // file.
    report.graphics_after = fitted->graphics_before;
    if (fitted->within_limit_already) {
        report.within_limit_already = true;
        return report;
    }
    if (cancelled(settings)) return make_error("Cancelled.");

    announce(settings, FitStage::kWriting);
    const auto saved = write_fitted(fitted->dictionary, source, settings);
    if (!saved) return saved.failure();
    report.graphics_after = saved->graphics_bytes;
    report.output = saved->placed.path;
    if (settings.destination == FitDestination::kInPlace) {
        report.kept_original = kept_original_path(source);
    }
    // Moved out only now, after the fitted dictionary has been written and nothing else needs the
    // result.
    report.shrunk = std::move(fitted->shrunk);
    return report;
}

}  // namespace texmint::ytd
