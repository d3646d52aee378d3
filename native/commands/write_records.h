// Writing the records the native side answers with: every key, in the fixed order, null for
// what is not known.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "convert/driver.h"
#include "intake/scan.h"
#include "records/records.h"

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
nlohmann::ordered_json to_json(const ConvertReport& report);

// The payload of a "convert-progress" event: {done, total, path, verdict, output, reason, mips}.
nlohmann::ordered_json to_json(const convert::TextureEnd& end);

// The same text as to_json(textures).dump(), written record by record without building the
// whole JSON tree first: the command line's way with scans of many thousand files.
void write_json(std::ostream& out, const std::vector<ScannedTexture>& textures);
// The same for the detailed answer: the text of to_json(scan).dump().
void write_json(std::ostream& out, const ScanResult& scan);

}  // namespace texmint::commands
