#include "commands/read_records.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <variant>

#include "budget/pages.h"

namespace texmint::commands {

namespace {

using nlohmann::json;

// Where a value sits, for the error sentence: the command and the argument's path
// ("files[2].customWidth").
struct Place {
    std::string_view command;
    std::string argument;

    Place key(std::string_view name) const { return {command, argument + "." + std::string(name)}; }
    Place index(std::size_t i) const { return {command, argument + "[" + std::to_string(i) + "]"}; }
    Error fault(std::string_view what) const {
        return make_error(std::string(command) + ": argument " + argument + " " +
                          std::string(what));
    }
};

// The value under `name`, or nothing when the key is absent.
const json* find_key(const json& object, std::string_view name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

Result<const json*> required(const json& object, std::string_view name, const Place& place) {
    const json* value = find_key(object, name);
    if (value == nullptr) return place.fault("is missing");
    return value;
}

Result<std::string> read_string(const json& value, const Place& place) {
    if (!value.is_string()) return place.fault("must be a string");
    return value.get<std::string>();
}

Result<std::uint32_t> read_u32(const json& value, const Place& place) {
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    const bool whole = (value.is_number_unsigned() && value.get<std::uint64_t>() <= kMax) ||
                       (value.is_number_integer() && !value.is_number_unsigned() &&
                        value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= kMax);
    if (!whole) return place.fault("must be a whole number from 0 to 4294967295");
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

// A setting's text, read into its value (a text that names none reads as the fallback).
template <class Value>
Result<Value> read_setting(const json& value, const Place& place) {
    auto text = read_string(value, place);
    if (!text) return text.failure();
    return read_choice<Value>(*text);
}

Result<AlphaKnowledge> read_alpha(const json* value, const Place& place) {
    if (value == nullptr || value->is_null()) return AlphaKnowledge{};
    if (!value->is_boolean()) return place.fault("must be true, false or null");
    return AlphaKnowledge{value->get<bool>()};
}

// An optional flag: missing or null reads as false.
Result<bool> read_flag(const json* value, const Place& place) {
    if (value == nullptr || value->is_null()) return false;
    if (!value->is_boolean()) return place.fault("must be true or false");
    return value->get<bool>();
}

Result<std::optional<std::string>> read_optional_string(const json* value, const Place& place) {
    if (value == nullptr || value->is_null()) return std::optional<std::string>{};
    if (!value->is_string()) return place.fault("must be a string or null");
    return std::optional<std::string>{value->get<std::string>()};
}

Result<const json*> top_level(const json& args, std::string_view name, std::string_view command) {
    const Place place{command, std::string(name)};
    if (!args.is_object()) return place.fault("is missing: the arguments must be a JSON object");
    return required(args, name, place);
}

// A record's fields as data: each key with the member it fills; the member's type says how
// the value is read. Strings and numbers are required; alpha, flags, the optional strings, the
// mips and the pack mode may be missing or null.
template <class Record>
using Member =
    std::variant<std::string Record::*, std::uint32_t Record::*, AlphaKnowledge Record::*,
                 std::optional<std::string> Record::*, bool Record::*, Resolution Record::*,
                 Compression Record::*, OutputMode Record::*, ExistingMode Record::*,
                 MipMode Record::*, PackMode Record::*>;

template <class Record>
struct Field {
    std::string_view key;
    Member<Record> member;
};

const Field<TextureInput> kTextureInputFields[] = {
    {"path", &TextureInput::path},
    {"type", &TextureInput::type},
    {"hasAlpha", &TextureInput::has_alpha},
    {"resolution", &TextureInput::resolution},
    {"customWidth", &TextureInput::custom_width},
    {"customHeight", &TextureInput::custom_height},
    {"compression", &TextureInput::compression},
    {"mips", &TextureInput::mips},
    {"relativePath", &TextureInput::relative_path},
};

const Field<ConvertOptions> kConvertOptionsFields[] = {
    {"outputMode", &ConvertOptions::output_mode},
    {"existingMode", &ConvertOptions::existing_mode},
    {"customOutputDir", &ConvertOptions::custom_output_dir},
    {"keepFolders", &ConvertOptions::keep_folders},
    {"skipUpToDate", &ConvertOptions::skip_up_to_date},
    {"pack", &ConvertOptions::pack},
};

// Reads one field into `record`.
template <class Record>
Status read_field(const json& object, const Field<Record>& field, const Place& at, Record& record) {
    const json* value = find_key(object, field.key);
    const Place place = at.key(field.key);
    auto store = [&](auto read, auto Record::*member) -> Status {
        auto got = read(value, place);
        if (!got) return got.failure();
        record.*member = std::move(*got);
        return Done{};
    };
    auto present = [](auto read) {
        return [read](const json* v, const Place& p) -> decltype(read(*v, p)) {
            if (v == nullptr) return p.fault("is missing");
            return read(*v, p);
        };
    };
    return std::visit(
        [&](auto member) -> Status {
            using Value = std::remove_reference_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<Value, std::string>) {
                return store(present(read_string), member);
            } else if constexpr (std::is_same_v<Value, std::uint32_t>) {
                return store(present(read_u32), member);
            } else if constexpr (std::is_same_v<Value, AlphaKnowledge>) {
                return store(read_alpha, member);
            } else if constexpr (std::is_same_v<Value, bool>) {
                return store(read_flag, member);
            } else if constexpr (std::is_same_v<Value, MipMode>) {
                // Added after the first version: a missing key reads as "auto".
                return store(
                    [](const json* v, const Place& p) -> Result<MipMode> {
                        if (v == nullptr) return MipMode::kAuto;
                        return read_setting<MipMode>(*v, p);
                    },
                    member);
            } else if constexpr (std::is_same_v<Value, PackMode>) {
                // Added after the first version: a missing key or null is "none".
                return store(
                    [](const json* v, const Place& p) -> Result<PackMode> {
                        if (v == nullptr || v->is_null()) return PackMode::kNone;
                        return read_setting<PackMode>(*v, p);
                    },
                    member);
            } else if constexpr (std::is_enum_v<Value>) {
                return store(present(read_setting<Value>), member);
            } else {
                return store(read_optional_string, member);
            }
        },
        field.member);
}

template <class Record, std::size_t N>
Result<Record> read_record(const json& value, const Field<Record> (&fields)[N],
                           const Place& place) {
    if (!value.is_object()) return place.fault("must be an object");
    Record record;
    for (const Field<Record>& field : fields) {
        if (Status read = read_field(value, field, place, record); !read) return read.failure();
    }
    return record;
}

// An array whose every element is read by `read_element`.
template <class Element, class ReadElement>
Result<std::vector<Element>> read_array(const json& value, const Place& place,
                                        ReadElement read_element) {
    if (!value.is_array()) return place.fault("must be an array");
    std::vector<Element> elements;
    elements.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto element = read_element(value[i], place.index(i));
        if (!element) return element.failure();
        elements.push_back(std::move(*element));
    }
    return elements;
}

}  // namespace

Result<ScanArgs> read_scan_args(const json& args) {
    constexpr std::string_view kCommand = "scan_paths";
    auto paths = top_level(args, "paths", kCommand);
    if (!paths) return paths.failure();
    auto read = read_array<std::string>(**paths, Place{kCommand, "paths"}, read_string);
    if (!read) return read.failure();
    const json* detail = find_key(args, "detail");
    if (detail != nullptr && !detail->is_boolean()) {
        return Place{kCommand, "detail"}.fault("must be true or false");
    }
    return ScanArgs{std::move(*read), detail != nullptr && detail->get<bool>()};
}

Result<InspectArgs> read_inspect_args(const json& args) {
    constexpr std::string_view kCommand = "inspect_textures";
    auto paths_value = top_level(args, "paths", kCommand);
    if (!paths_value) return paths_value.failure();
    auto paths = read_array<std::string>(**paths_value, Place{kCommand, "paths"}, read_string);
    if (!paths) return paths.failure();
    bool mips = false;
    if (const json* value = find_key(args, "mips"); value != nullptr && !value->is_null()) {
        if (!value->is_boolean()) return Place{kCommand, "mips"}.fault("must be true or false");
        mips = value->get<bool>();
    }
    return InspectArgs{std::move(*paths), mips};
}

Result<std::string> read_preview_args(const json& args) {
    return read_path_arg(args, "generate_preview");
}

Result<std::string> read_path_arg(const json& args, std::string_view command) {
    auto path = top_level(args, "path", command);
    if (!path) return path.failure();
    return read_string(**path, Place{command, "path"});
}

Result<CompareArgs> read_compare_args(const json& args) {
    constexpr std::string_view kCommand = "compare_textures";
    auto source = top_level(args, "source", kCommand);
    if (!source) return source.failure();
    auto source_text = read_string(**source, Place{kCommand, "source"});
    if (!source_text) return source_text.failure();
    auto result = top_level(args, "result", kCommand);
    if (!result) return result.failure();
    auto result_text = read_string(**result, Place{kCommand, "result"});
    if (!result_text) return result_text.failure();
    return CompareArgs{std::move(*source_text), std::move(*result_text)};
}

Result<std::vector<std::string>> read_paths_arg(const json& args, std::string_view command) {
    auto paths = top_level(args, "paths", command);
    if (!paths) return paths.failure();
    return read_array<std::string>(**paths, Place{command, "paths"}, read_string);
}

Result<RenderArgs> read_render_args(const json& args, std::string_view command) {
    auto path = read_path_arg(args, command);
    if (!path) return path.failure();
    auto texture = read_optional_string(find_key(args, "texture"), Place{command, "texture"});
    if (!texture) return texture.failure();
    return RenderArgs{std::move(*path), std::move(*texture)};
}

Result<FitArgs> read_fit_args(const json& args) {
    constexpr std::string_view kCommand = "fit_dictionary";
    constexpr double kMostMiB = 1048576;
    FitArgs fit;
    auto path = read_path_arg(args, kCommand);
    if (!path) return path.failure();
    fit.path = std::move(*path);
    fit.limit = budget::kDictionaryLimit;
    if (const json* limit = find_key(args, "limitMiB"); limit != nullptr && !limit->is_null()) {
        if (!limit->is_number() || !(limit->get<double>() > 0) || limit->get<double>() > kMostMiB) {
            return Place{kCommand, "limitMiB"}.fault(
                "must be a number of mebibytes above 0 and at most 1048576");
        }
        fit.limit = static_cast<std::uint64_t>(std::llround(limit->get<double>() * 1048576.0));
    }
    auto output = top_level(args, "output", kCommand);
    if (!output) return output.failure();
    auto text = read_string(**output, Place{kCommand, "output"});
    if (!text) return text.failure();
    fit.output = *text == "custom"     ? FitOutput::kCustom
                 : *text == "in-place" ? FitOutput::kInPlace
                                       : FitOutput::kFitted;
    auto folder =
        read_optional_string(find_key(args, "customOutputDir"), Place{kCommand, "customOutputDir"});
    if (!folder) return folder.failure();
    fit.custom_output_dir = std::move(*folder);
    return fit;
}

Result<ConvertArgs> read_convert_args(const json& args, std::string_view kCommand) {
    auto files_value = top_level(args, "files", kCommand);
    if (!files_value) return files_value.failure();
    auto files = read_array<TextureInput>(
        **files_value, Place{kCommand, "files"},
        [](const json& v, const Place& p) { return read_record(v, kTextureInputFields, p); });
    if (!files) return files.failure();

    auto options_value = top_level(args, "options", kCommand);
    if (!options_value) return options_value.failure();
    auto options = read_record(**options_value, kConvertOptionsFields, Place{kCommand, "options"});
    if (!options) return options.failure();
    return ConvertArgs{std::move(*files), std::move(*options)};
}

}  // namespace texmint::commands
