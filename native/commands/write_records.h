// Writing the records the native side answers with: every key, in the fixed order, null for
// what is not known.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "commands/records.h"

namespace texmint::commands {

nlohmann::ordered_json to_json(const ScannedTexture& texture);
nlohmann::ordered_json to_json(const std::vector<ScannedTexture>& textures);
nlohmann::ordered_json to_json(const ConvertOutput& output);
nlohmann::ordered_json to_json(const ConvertReport& report);

}  // namespace texmint::commands
