#include "commands/write_records.h"

#include "platform/text.h"

namespace texmint::commands {

namespace {

using nlohmann::ordered_json;

template <class T>
ordered_json or_null(const std::optional<T>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json texts(const std::vector<std::string>& values) {
    ordered_json array = ordered_json::array();
    for (const std::string& value : values) array.push_back(value);
    return array;
}

// A JSON string as nlohmann's serializer writes it: UTF-8 kept, quotes, backslashes and
// control characters escaped.
void append_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (!platform::is_valid_utf8(text)) {
        append_string(out, platform::utf8_lossy(text));
        return;
    }
    out.push_back('"');
    std::size_t plain = 0;  // start of the run of characters written as they are
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const bool as_is = static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\';
        if (as_is) continue;
        out.append(text.substr(plain, at - plain));
        plain = at + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out.push_back(kHex[(c >> 4) & 0xF]);
                out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(text.substr(plain));
    out.push_back('"');
}

template <class T>
void append_number_or_null(std::string& out, const std::optional<T>& value) {
    out += value ? std::to_string(*value) : "null";
}

void append_record(std::string& out, const ScannedTexture& texture) {
    out += "{\"path\":";
    append_string(out, texture.path);
    out += ",\"name\":";
    append_string(out, texture.name);
    out += ",\"relativePath\":";
    append_string(out, texture.relative_path);
    out += ",\"ext\":";
    append_string(out, texture.ext);
    out += ",\"size\":";
    out += std::to_string(texture.size);
    out += ",\"width\":";
    append_number_or_null(out, texture.width);
    out += ",\"height\":";
    append_number_or_null(out, texture.height);
    out += ",\"hasAlpha\":";
    out += texture.has_alpha ? (*texture.has_alpha ? "true" : "false") : "null";
    out += '}';
}

}  // namespace

void write_json(std::ostream& out, const std::vector<ScannedTexture>& textures) {
    std::string record;
    out.put('[');
    for (std::size_t i = 0; i < textures.size(); ++i) {
        record.clear();
        if (i != 0) record.push_back(',');
        append_record(record, textures[i]);
        out.write(record.data(), static_cast<std::streamsize>(record.size()));
    }
    out.put(']');
}

ordered_json to_json(const ScannedTexture& texture) {
    ordered_json record = ordered_json::object();
    record["path"] = texture.path;
    record["name"] = texture.name;
    record["relativePath"] = texture.relative_path;
    record["ext"] = texture.ext;
    record["size"] = texture.size;
    record["width"] = or_null(texture.width);
    record["height"] = or_null(texture.height);
    record["hasAlpha"] = or_null(texture.has_alpha);
    return record;
}

ordered_json to_json(const std::vector<ScannedTexture>& textures) {
    ordered_json array = ordered_json::array();
    for (const ScannedTexture& texture : textures) array.push_back(to_json(texture));
    return array;
}

ordered_json to_json(const ConvertOutput& output) {
    ordered_json record = ordered_json::object();
    record["source"] = output.source;
    record["output"] = output.output;
    record["compression"] = output.compression;
    return record;
}

ordered_json to_json(const ConvertReport& report) {
    ordered_json outputs = ordered_json::array();
    for (const ConvertOutput& output : report.outputs) outputs.push_back(to_json(output));
    ordered_json record = ordered_json::object();
    record["converted"] = texts(report.converted);
    record["failed"] = texts(report.failed);
    record["skipped"] = texts(report.skipped);
    record["outputs"] = std::move(outputs);
    record["message"] = report.message;
    return record;
}

}  // namespace texmint::commands
