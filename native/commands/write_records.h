// Writing the records the native side answers with: every key, in the fixed order, null for
// what is not known.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "convert/driver.h"
#include "records/records.h"

namespace texmint::commands {

nlohmann::ordered_json to_json(const ScannedTexture& texture);
nlohmann::ordered_json to_json(const std::vector<ScannedTexture>& textures);
nlohmann::ordered_json to_json(const InspectedTexture& texture);
nlohmann::ordered_json to_json(const std::vector<InspectedTexture>& textures);
nlohmann::ordered_json to_json(const ConvertOutput& output);
nlohmann::ordered_json to_json(const ConvertReport& report);
nlohmann::ordered_json to_json(const OutputPlan& plan);
nlohmann::ordered_json to_json(const std::vector<OutputPlan>& plans);

// The payload of a "convert-progress" event: {done, total, path, verdict, output, reason}.
nlohmann::ordered_json to_json(const convert::TextureEnd& end);

// The same text as to_json(textures).dump(), written record by record without building the
// whole JSON tree first: the command line's way with scans of many thousand files.
void write_json(std::ostream& out, const std::vector<ScannedTexture>& textures);

}  // namespace texmint::commands
