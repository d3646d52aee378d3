// Fitting a dictionary file and putting the result where the user asked: into "Fitted" beside
// it (numbered when the name is taken), into a folder of the user's, or over the file itself
// with the original kept as "<name>.orig". The command line and the window both fit this way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "budget/pages.h"
#include "platform/cancel.h"
#include "platform/result.h"
#include "ytd/fit.h"

namespace texmint::ytd {

// The folder beside each dictionary that fitted ones go into by default.
inline constexpr std::string_view kFittedFolderName = "Fitted";

enum class FitDestination {
    kFitted,   // "Fitted" beside the source, never overwriting (numbered like renames)
    kFolder,   // a folder of the user's, likewise
    kInPlace,  // over the source, which is kept as "<name>.orig" (refused when that exists)
};

// What a fit is doing, as it moves on.
enum class FitStage { kReading, kShrinking, kWriting };

struct FitFileSettings {
    std::uint64_t limit = budget::kDictionaryLimit;
    FitDestination destination = FitDestination::kFitted;
    std::filesystem::path folder;  // kFolder: where the fitted file goes
    // The engine that halves single-level textures; without it they cannot shrink (its error
    // is added to a fit that then cannot reach the limit).
    Result<std::filesystem::path> engine = make_error("no engine");
    const platform::CancelSource* cancel = nullptr;
    std::function<void(FitStage)> stage;  // as each stage starts
};

struct FitFileReport {
    std::uint64_t graphics_before = 0;  // what the source's header declares
    std::uint64_t graphics_after = 0;   // what the file written declares (before's when left alone)
    bool within_limit_already = false;  // nothing written
    std::optional<std::filesystem::path> output;         // the file written
    std::optional<std::filesystem::path> kept_original;  // kInPlace: where the original went
    std::vector<ShrunkTexture> shrunk;                   // in the dictionary's order
};

// Reads `source`, fits it within the limit and writes the result; a dictionary already within
// the limit is reported and left alone (nothing written, nothing checked about the output).
// Errors read "<source>: <fault>"; nothing is written on an error or after a cancellation.
Result<FitFileReport> fit_file(const std::filesystem::path& source,
                               const FitFileSettings& settings);

}  // namespace texmint::ytd
