#include "commands/write_records.h"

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

}  // namespace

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
