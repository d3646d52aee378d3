// Writing the records the native side answers with: every key, in the fixed order, null for
// what is not known.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "convert/driver.h"
#include "intake/scan.h"
#include "platform/result.h"
#include "preview/compare.h"
#include "records/records.h"
#include "ytd/dictionary.h"
#include "ytd/fit_file.h"

namespace texmint::commands {

nlohmann::ordered_json to_json(const ScannedTexture& texture);
nlohmann::ordered_json to_json(const std::vector<ScannedTexture>& textures);
nlohmann::ordered_json to_json(const FoundDictionary& dictionary);
nlohmann::ordered_json to_json(const ScanProblem& problem);
// scan_paths's detailed answer: {textures, dictionaries, problems, cancelled}.
nlohmann::ordered_json to_json(const ScanResult& scan);
// The payload of a "scan-progress" event: {folders, files}.
nlohmann::ordered_json to_json(const intake::ScanCounts& counts);

nlohmann::ordered_json to_json(const MipChoice& choice);  // {mode, reason}
nlohmann::ordered_json to_json(const InspectedTexture& texture);
nlohmann::ordered_json to_json(const std::vector<InspectedTexture>& textures);
nlohmann::ordered_json to_json(const ConvertOutput& output);
nlohmann::ordered_json to_json(const PackedDictionary& dictionary);
nlohmann::ordered_json to_json(const ConvertReport& report);
nlohmann::ordered_json to_json(const OutputPlan& plan);
nlohmann::ordered_json to_json(const std::vector<OutputPlan>& plans);

// compare_textures: {source, result, format, sourceWidth, sourceHeight, levels: [{level, width,
// height, colourPsnr, alphaPsnr, image}]}.
nlohmann::ordered_json to_json(const preview::Comparison& comparison);

// One dictionary as `ytd list --json` writes it: {path, graphicsBytes, systemBytes, overBudget,
// textures: [{name, width, height, format, levels, bytes}]}.
nlohmann::ordered_json to_json(const std::string& path, const ytd::Dictionary& dictionary);

// One answer of read_dictionaries: the listed record's keys (null, and textures null, when the
// file cannot be read), then `size` (the file's bytes, null when unknown) and `error` (why it
// cannot be read, null when it can).
nlohmann::ordered_json dictionary_facts_json(const std::string& path,
                                             const Result<ytd::Dictionary>& dictionary,
                                             std::optional<std::uint64_t> size);

// fit_dictionary's answer: {path, output, graphicsBefore, graphicsAfter, limit, withinLimit,
// leftAlone, keptOriginal, shrunk: [{name, oldWidth, oldHeight, newWidth, newHeight, resampled}],
// message}.
nlohmann::ordered_json to_json(const std::string& path, std::uint64_t limit,
                               const ytd::FitFileReport& report);

// The payload of a "fit-progress" event: {path, stage} ("reading", "shrinking", "writing").
nlohmann::ordered_json fit_progress_json(const std::string& path, ytd::FitStage stage);

// The payload of a "convert-progress" event: {done, total, path, verdict, output, reason, mips}.
nlohmann::ordered_json to_json(const convert::TextureEnd& end);

// The same text as to_json(textures).dump(), written record by record without building the
// whole JSON tree first: the command line's way with scans of many thousand files.
void write_json(std::ostream& out, const std::vector<ScannedTexture>& textures);
// The same for the detailed answer: the text of to_json(scan).dump().
void write_json(std::ostream& out, const ScanResult& scan);

}  // namespace texmint::commands
