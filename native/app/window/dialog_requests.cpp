#include "app/window/dialog_requests.h"

#include <cctype>
#include <string_view>

namespace texmint::app {
namespace {

using nlohmann::json;

Error wrong_type(std::string_view operation, std::string_view key, std::string_view wanted) {
    return make_error("The argument \"" + std::string(key) + "\" of " + std::string(operation) +
                      " must be " + std::string(wanted) + ".");
}

// Reads an optional text; a missing key or null leaves `out` as it is.
Status read_text(const json& args, std::string_view operation, const char* key, std::string& out) {
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) return Done{};
    if (!it->is_string()) return wrong_type(operation, key, "a string");
    out = it->get<std::string>();
    return Done{};
}

Status read_flag(const json& args, std::string_view operation, const char* key, bool& out) {
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) return Done{};
    if (!it->is_boolean()) return wrong_type(operation, key, "true or false");
    out = it->get<bool>();
    return Done{};
}

Result<FileFilter> read_filter(const json& value, std::string_view operation) {
    const char* wanted = "a list of {name, extensions} objects";
    if (!value.is_object()) return wrong_type(operation, "filters", wanted);
    FileFilter filter;
    if (auto name = read_text(value, operation, "name", filter.name); !name) return name.failure();
    const auto extensions = value.find("extensions");
    if (extensions == value.end() || !extensions->is_array()) {
        return wrong_type(operation, "filters", wanted);
    }
    for (const json& extension : *extensions) {
        if (!extension.is_string()) return wrong_type(operation, "filters", wanted);
        filter.extensions.push_back(extension.get<std::string>());
    }
    return filter;
}

Status read_filters(const json& args, std::string_view operation, std::vector<FileFilter>& out) {
    const auto it = args.find("filters");
    if (it == args.end() || it->is_null()) return Done{};
    if (!it->is_array()) return wrong_type(operation, "filters", "a list");
    for (const json& value : *it) {
        auto filter = read_filter(value, operation);
        if (!filter) return filter.failure();
        out.push_back(std::move(filter).value());
    }
    return Done{};
}

}  // namespace

Result<ChooserRequest> read_open_request(const json& args) {
    constexpr std::string_view kOperation = "dialog|open";
    ChooserRequest request;
    bool recursive = false;  // folders are always admitted with everything below them
    for (const Status& status : {read_flag(args, kOperation, "multiple", request.multiple),
                                 read_flag(args, kOperation, "directory", request.directory),
                                 read_flag(args, kOperation, "recursive", recursive),
                                 read_text(args, kOperation, "title", request.title),
                                 read_text(args, kOperation, "defaultPath", request.default_path),
                                 read_filters(args, kOperation, request.filters)}) {
        if (!status) return status.failure();
    }
    return request;
}

Result<ChooserRequest> read_save_request(const json& args) {
    constexpr std::string_view kOperation = "dialog|save";
    ChooserRequest request;
    request.kind = ChooserRequest::Kind::kSave;
    for (const Status& status : {read_text(args, kOperation, "title", request.title),
                                 read_text(args, kOperation, "defaultPath", request.default_path),
                                 read_filters(args, kOperation, request.filters)}) {
        if (!status) return status.failure();
    }
    return request;
}

Result<MessageRequest> read_message_request(const json& args) {
    constexpr std::string_view kOperation = "dialog|message";
    MessageRequest request;
    for (const Status& status : {read_text(args, kOperation, "title", request.title),
                                 read_text(args, kOperation, "message", request.message)}) {
        if (!status) return status.failure();
    }
    return request;
}

std::string case_insensitive_glob(std::string_view extension) {
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    std::string glob = "*.";
    for (const char c : extension) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalpha(byte) && byte < 0x80) {
            glob += '[';
            glob += static_cast<char>(std::tolower(byte));
            glob += static_cast<char>(std::toupper(byte));
            glob += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            glob += '[';
            glob += c;
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

}  // namespace texmint::app
