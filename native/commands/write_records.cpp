#include "commands/write_records.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "budget/pages.h"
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

void write_json(std::ostream& out, const ScanResult& scan) {
    out << "{\"textures\":";
    write_json(out, scan.textures);
    ordered_json rest = ordered_json::object();
    rest["dictionaries"] = array_of(scan.dictionaries);
    rest["problems"] = array_of(scan.problems);
    rest["cancelled"] = scan.cancelled;
    // The rest of the object after the textures, without its opening brace.
    const std::string text = rest.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    out << ',' << std::string_view(text).substr(1);
}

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

ordered_json to_json(const FoundDictionary& dictionary) {
    ordered_json record = ordered_json::object();
    record["path"] = dictionary.path;
    record["name"] = dictionary.name;
    record["relativePath"] = dictionary.relative_path;
    record["size"] = dictionary.size;
    return record;
}

ordered_json to_json(const ScanProblem& problem) {
    ordered_json record = ordered_json::object();
    record["path"] = problem.path;
    record["reason"] = problem.reason;
    return record;
}

ordered_json to_json(const ScanResult& scan) {
    ordered_json record = ordered_json::object();
    record["textures"] = array_of(scan.textures);
    record["dictionaries"] = array_of(scan.dictionaries);
    record["problems"] = array_of(scan.problems);
    record["cancelled"] = scan.cancelled;
    return record;
}

ordered_json to_json(const intake::ScanCounts& counts) {
    ordered_json event = ordered_json::object();
    event["folders"] = counts.folders;
    event["files"] = counts.files;
    return event;
}

ordered_json to_json(const MipChoice& choice) {
    ordered_json record = ordered_json::object();
    record["mode"] = choice_text(kMipModes, choice.mode);
    record["reason"] = choice.reason;
    return record;
}

ordered_json to_json(const InspectedTexture& texture) {
    ordered_json record = ordered_json::object();
    record["path"] = texture.path;
    record["width"] = or_null(texture.width);
    record["height"] = or_null(texture.height);
    record["hasAlpha"] = or_null(texture.has_alpha);
    if (texture.mips) {
        ordered_json by_type = ordered_json::object();
        for (std::size_t i = 0; i < texture.mips->size(); ++i) {
            by_type[std::string(kTextureTypes[i].text)] = to_json((*texture.mips)[i]);
        }
        record["mips"] = std::move(by_type);
    } else {
        record["mips"] = nullptr;
    }
    record["problem"] = or_null(texture.problem);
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
    record["mips"] = choice_text(kMipModes, output.mips);
    record["texture"] = or_null(output.texture);
    return record;
}

ordered_json to_json(const PackedDictionary& dictionary) {
    ordered_json record = ordered_json::object();
    record["folder"] = dictionary.folder;
    record["output"] = dictionary.output;
    record["textures"] = dictionary.textures;
    record["graphicsBytes"] = dictionary.graphics_bytes;
    record["overBudget"] = dictionary.over_budget;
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
    record["dictionaries"] = array_of(report.dictionaries);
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

ordered_json to_json(const preview::Comparison& comparison) {
    ordered_json levels = ordered_json::array();
    const auto figure = [](const std::optional<double>& value) {
        return value ? ordered_json(std::round(*value * 100.0) / 100.0) : ordered_json(nullptr);
    };
    for (const preview::LevelComparison& level : comparison.levels) {
        ordered_json record = ordered_json::object();
        record["level"] = level.level;
        record["width"] = level.width;
        record["height"] = level.height;
        record["colourPsnr"] = figure(level.colour_psnr);
        record["alphaPsnr"] = figure(level.alpha_psnr);
        record["image"] = or_null(level.image);
        levels.push_back(std::move(record));
    }
    ordered_json record = ordered_json::object();
    record["source"] = comparison.source;
    record["result"] = comparison.result;
    record["format"] = comparison.format;
    record["colourChannels"] = preview::channels_name(comparison.colour);
    record["sourceWidth"] = comparison.source_width;
    record["sourceHeight"] = comparison.source_height;
    record["levels"] = std::move(levels);
    return record;
}

ordered_json to_json(const std::string& path, const ytd::Dictionary& dictionary) {
    ordered_json record = ordered_json::object();
    record["path"] = path;
    record["graphicsBytes"] = dictionary.graphics_bytes;
    record["systemBytes"] = dictionary.system_bytes;
    record["overBudget"] = dictionary.graphics_bytes > budget::kDictionaryLimit;
    ordered_json textures = ordered_json::array();
    for (const ytd::DictionaryTexture& texture : dictionary.textures) {
        ordered_json entry = ordered_json::object();
        entry["name"] = platform::utf8_lossy(texture.name);
        entry["width"] = texture.width;
        entry["height"] = texture.height;
        entry["format"] = ytd::facts_of(texture.format).name;
        entry["levels"] = texture.levels;
        entry["bytes"] = texture.data.size;
        textures.push_back(std::move(entry));
    }
    record["textures"] = std::move(textures);
    return record;
}

ordered_json dictionary_facts_json(const std::string& path,
                                   const Result<ytd::Dictionary>& dictionary,
                                   std::optional<std::uint64_t> size) {
    ordered_json record;
    if (dictionary) {
        record = to_json(path, *dictionary);
    } else {
        record = ordered_json::object();
        record["path"] = path;
        record["graphicsBytes"] = nullptr;
        record["systemBytes"] = nullptr;
        record["overBudget"] = nullptr;
        record["textures"] = nullptr;
    }
    record["size"] = or_null(size);
    record["error"] = dictionary ? ordered_json(nullptr) : ordered_json(dictionary.error());
    return record;
}

namespace {

std::string mib_text(std::uint64_t bytes) {
    const std::uint64_t hundredths = (bytes * 100 + (1u << 19)) >> 20;
    std::string fraction = std::to_string(hundredths % 100);
    if (fraction.size() < 2) fraction.insert(fraction.begin(), '0');
    return std::to_string(hundredths / 100) + "." + fraction + " MiB";
}

// "17.00 MiB → 15.50 MiB · 1 texture shrunk", or "3.14 MiB, within 16.00 MiB: left alone".
std::string fit_message(std::uint64_t limit, const ytd::FitFileReport& report) {
    if (report.within_limit_already) {
        return mib_text(report.graphics_before) + ", within " + mib_text(limit) + ": left alone";
    }
    const std::size_t shrunk = report.shrunk.size();
    return mib_text(report.graphics_before) + " \u2192 " + mib_text(report.graphics_after) +
           " \u00b7 " + std::to_string(shrunk) + (shrunk == 1 ? " texture" : " textures") +
           " shrunk";
}

}  // namespace

ordered_json to_json(const std::string& path, std::uint64_t limit,
                     const ytd::FitFileReport& report) {
    const auto path_or_null = [](const std::optional<std::filesystem::path>& value) {
        return value ? ordered_json(platform::path_text_lossy(*value)) : ordered_json(nullptr);
    };
    ordered_json record = ordered_json::object();
    record["path"] = path;
    record["output"] = path_or_null(report.output);
    record["graphicsBefore"] = report.graphics_before;
    record["graphicsAfter"] = report.graphics_after;
    record["limit"] = limit;
    record["withinLimit"] = report.graphics_after <= limit;
    record["leftAlone"] = report.within_limit_already;
    record["keptOriginal"] = path_or_null(report.kept_original);
    ordered_json shrunk = ordered_json::array();
    for (const ytd::ShrunkTexture& texture : report.shrunk) {
        ordered_json entry = ordered_json::object();
        entry["name"] = texture.name;
        entry["oldWidth"] = texture.old_width;
        entry["oldHeight"] = texture.old_height;
        entry["newWidth"] = texture.new_width;
        entry["newHeight"] = texture.new_height;
        entry["resampled"] = texture.resampled;
        shrunk.push_back(std::move(entry));
    }
    record["shrunk"] = std::move(shrunk);
    record["message"] = fit_message(limit, report);
    return record;
}

ordered_json fit_progress_json(const std::string& path, ytd::FitStage stage) {
    static constexpr std::string_view kStages[] = {"reading", "shrinking", "writing"};
    ordered_json event = ordered_json::object();
    event["path"] = path;
    event["stage"] = kStages[static_cast<int>(stage)];
    return event;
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
    event["mips"] = end.mips ? to_json(*end.mips) : ordered_json(nullptr);
    return event;
}

}  // namespace texmint::commands
