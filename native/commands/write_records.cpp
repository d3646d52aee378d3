#include "commands/write_records.h"

#include <cstdint>
#include <cstring>

#include "platform/text.h"

namespace texmint::commands {

namespace {

using nlohmann::ordered_json;

template <class T>
ordered_json or_null(const std::optional<T>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

// The records one after another, as a JSON array (each by its to_json of the header).
template <class Record>
ordered_json array_of(const std::vector<Record>& records) {
    ordered_json array = ordered_json::array();
    for (const Record& record : records) array.push_back(to_json(record));
    return array;
}

ordered_json texts(const std::vector<std::string>& values) {
    ordered_json array = ordered_json::array();
    for (const std::string& value : values) array.push_back(value);
    return array;
}

bool is_escaped(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
}

// True when any of the eight bytes in `word` is below 0x20, a quote or a backslash (the
// usual exact tests for a zero byte and for a byte below a bound up to 0x80).
bool any_escaped(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHigh;
    return (below_space | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'))) != 0;
}

// Where the next character to escape is at or after `at`, or the end.
std::size_t next_escaped(std::string_view text, std::size_t at) {
    while (at + 8 <= text.size()) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof(word));
        if (any_escaped(word)) break;
        at += 8;
    }
    while (at < text.size() && !is_escaped(text[at])) ++at;
    return at;
}

void append_escape(std::string& out, char c) {
    static constexpr char kHex[] = "0123456789abcdef";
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

// A JSON string as nlohmann's serializer writes it: UTF-8 kept, quotes, backslashes and
// control characters escaped.
void append_string(std::string& out, std::string_view text) {
    if (!platform::is_valid_utf8(text)) {
        append_string(out, platform::utf8_lossy(text));
        return;
    }
    out.push_back('"');
    std::size_t plain = 0;  // start of the run of characters written as they are
    while (true) {
        const std::size_t at = next_escaped(text, plain);
        out.append(text.substr(plain, at - plain));
        if (at == text.size()) break;
        append_escape(out, text[at]);
        plain = at + 1;
    }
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
    return array_of(textures);
}

ordered_json to_json(const InspectedTexture& texture) {
    ordered_json record = ordered_json::object();
    record["path"] = texture.path;
    record["width"] = or_null(texture.width);
    record["height"] = or_null(texture.height);
    record["hasAlpha"] = or_null(texture.has_alpha);
    return record;
}

ordered_json to_json(const std::vector<InspectedTexture>& textures) {
    return array_of(textures);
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
    ordered_json failures = ordered_json::array();
    for (const Failure& failure : report.failures) {
        ordered_json entry = ordered_json::object();
        entry["path"] = failure.path;
        entry["reason"] = failure.reason;
        failures.push_back(std::move(entry));
    }
    record["failures"] = std::move(failures);
    record["cancelled"] = texts(report.cancelled);
    record["upToDate"] = texts(report.up_to_date);
    return record;
}

ordered_json to_json(const OutputPlan& plan) {
    ordered_json record = ordered_json::object();
    record["path"] = plan.path;
    record["target"] = or_null(plan.target);
    record["exists"] = plan.exists;
    record["upToDate"] = plan.up_to_date;
    record["writes"] = or_null(plan.writes);
    record["problem"] = or_null(plan.problem);
    return record;
}

ordered_json to_json(const std::vector<OutputPlan>& plans) {
    return array_of(plans);
}

ordered_json to_json(const convert::TextureEnd& end) {
    static constexpr std::string_view kVerdicts[] = {"converted", "skipped", "failed", "cancelled"};
    ordered_json event = ordered_json::object();
    event["done"] = end.done;
    event["total"] = end.total;
    event["path"] = end.path;
    event["verdict"] = kVerdicts[static_cast<int>(end.verdict)];
    event["output"] = or_null(end.output);
    event["reason"] = or_null(end.reason);
    return event;
}

}  // namespace texmint::commands
