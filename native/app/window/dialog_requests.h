// Reading the page's chooser and message-box requests ("dialog|open", "dialog|save",
// "dialog|message"). Keys not listed are ignored; a listed key of the wrong type fails
// the request with an error naming the operation and the key.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/window/shell.h"
#include "platform/result.h"

namespace texmint::app {

// {multiple, directory, recursive, title, defaultPath, filters: [{name, extensions}]}
Result<ChooserRequest> read_open_request(const nlohmann::json& args);

// {title, defaultPath, filters}
Result<ChooserRequest> read_save_request(const nlohmann::json& args);

struct MessageRequest {
    std::string title;
    std::string message;
};

// {title, message}
Result<MessageRequest> read_message_request(const nlohmann::json& args);

// A file-name pattern matching "*.<extension>" in any letter case, for choosers whose
// patterns are case-sensitive: "png" → "*.[pP][nN][gG]".
std::string case_insensitive_glob(std::string_view extension);

}  // namespace texmint::app
