// The settings a texture and a batch are converted with. Each arrives as a text (from the
// page or the command line) and is read once into its value here, by one table per setting;
// a text that names none of the values reads as the value the conversion falls back to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace texmint {

// Where the outputs go: "DDS Output" beside each source, the source's own folder, or a
// folder the user chose. Any other text: "dds-folder".
enum class OutputMode { kDdsFolder, kSame, kCustom };

// What happens when the target file exists already. Any other text: "replace".
enum class ExistingMode { kRename, kReplace, kSkip };

// What a conversion writes: one DDS file per texture, or each source folder's textures packed
// into one texture dictionary ("<folder name>.ytd") in the output location. Any other text:
// "none".
enum class PackMode { kNone, kYtd };

// The block format asked for: decided by transparency, or forced. Any other text (also
// "BC1" in capitals): "auto".
enum class Compression { kAuto, kBc1, kBc3 };

// The texture type the page chose. It decides nothing but the mipmaps that "auto" makes. Any
// other text: "unclassified".
enum class TextureType { kDiffuse, kNormal, kSpecular, kEmissive, kUnclassified };

// How the mipmap levels below the top are made: chosen per texture from what it holds ("auto"),
// or asked for. "colour": filtered in linear light; "cutout": the same, keeping the top level's
// alpha-test coverage; "normal": vectors renormalised; "plain": each level the one above it
// filtered as stored. Any other text: "auto".
enum class MipMode { kAuto, kColour, kCutout, kNormal, kPlain };

// The target size: the source's, a square preset, the engine's power of two, the texture's
// custom width and height, or the source halved until its longer side is at most a limit
// ("Up to 1024"). Any other text: "original".
enum class Resolution {
    kOriginal,
    k512,
    k1024,
    k2048,
    k4096,
    kPow2,
    kCustom,
    kMax512,
    kMax1024,
    kMax2048,
    kMax4096,
};

template <class Value>
struct Choice {
    std::string_view text;  // on the wire and on the command line
    Value value;
};

inline constexpr Choice<OutputMode> kOutputModes[] = {
    {"dds-folder", OutputMode::kDdsFolder},
    {"same", OutputMode::kSame},
    {"custom", OutputMode::kCustom},
};

inline constexpr Choice<ExistingMode> kExistingModes[] = {
    {"rename", ExistingMode::kRename},
    {"replace", ExistingMode::kReplace},
    {"skip", ExistingMode::kSkip},
};

inline constexpr Choice<PackMode> kPackModes[] = {
    {"none", PackMode::kNone},
    {"ytd", PackMode::kYtd},
};

inline constexpr Choice<Compression> kCompressions[] = {
    {"auto", Compression::kAuto},
    {"bc1", Compression::kBc1},
    {"bc3", Compression::kBc3},
};

inline constexpr Choice<TextureType> kTextureTypes[] = {
    {"diffuse", TextureType::kDiffuse},           {"normal", TextureType::kNormal},
    {"specular", TextureType::kSpecular},         {"emissive", TextureType::kEmissive},
    {"unclassified", TextureType::kUnclassified},
};

inline constexpr Choice<MipMode> kMipModes[] = {
    {"auto", MipMode::kAuto},     {"colour", MipMode::kColour}, {"cutout", MipMode::kCutout},
    {"normal", MipMode::kNormal}, {"plain", MipMode::kPlain},
};

inline constexpr Choice<Resolution> kResolutions[] = {
    {"original", Resolution::kOriginal}, {"512", Resolution::k512},
    {"1024", Resolution::k1024},         {"2048", Resolution::k2048},
    {"4096", Resolution::k4096},         {"pow2", Resolution::kPow2},
    {"custom", Resolution::kCustom},     {"max512", Resolution::kMax512},
    {"max1024", Resolution::kMax1024},   {"max2048", Resolution::kMax2048},
    {"max4096", Resolution::kMax4096},
};

// The value `text` names exactly (case-sensitively), or nothing.
template <class Value, std::size_t N>
constexpr std::optional<Value> find_choice(const Choice<Value> (&table)[N], std::string_view text) {
    for (const Choice<Value>& choice : table) {
        if (choice.text == text) return choice.value;
    }
    return std::nullopt;
}

// The text of `value` in `table`.
template <class Value, std::size_t N>
constexpr std::string_view choice_text(const Choice<Value> (&table)[N], Value value) {
    for (const Choice<Value>& choice : table) {
        if (choice.value == value) return choice.text;
    }
    return {};
}

// The texts as the page and the command line send them, read with their fallbacks.
constexpr OutputMode read_choice(std::string_view text, OutputMode*) {
    return find_choice(kOutputModes, text).value_or(OutputMode::kDdsFolder);
}
constexpr ExistingMode read_choice(std::string_view text, ExistingMode*) {
    return find_choice(kExistingModes, text).value_or(ExistingMode::kReplace);
}
constexpr PackMode read_choice(std::string_view text, PackMode*) {
    return find_choice(kPackModes, text).value_or(PackMode::kNone);
}
constexpr Compression read_choice(std::string_view text, Compression*) {
    return find_choice(kCompressions, text).value_or(Compression::kAuto);
}
constexpr TextureType read_choice(std::string_view text, TextureType*) {
    return find_choice(kTextureTypes, text).value_or(TextureType::kUnclassified);
}
constexpr MipMode read_choice(std::string_view text, MipMode*) {
    return find_choice(kMipModes, text).value_or(MipMode::kAuto);
}
constexpr Resolution read_choice(std::string_view text, Resolution*) {
    return find_choice(kResolutions, text).value_or(Resolution::kOriginal);
}
template <class Value>
constexpr Value read_choice(std::string_view text) {
    return read_choice(text, static_cast<Value*>(nullptr));
}

// The edge of a square preset in pixels; nothing for the other choices.
constexpr std::optional<std::uint32_t> preset_edge(Resolution resolution) {
    switch (resolution) {
        case Resolution::k512:
            return 512;
        case Resolution::k1024:
            return 1024;
        case Resolution::k2048:
            return 2048;
        case Resolution::k4096:
            return 4096;
        default:
            return std::nullopt;
    }
}

// The longest side allowed by an "Up to" choice in pixels; nothing for the other choices.
constexpr std::optional<std::uint32_t> shrink_limit(Resolution resolution) {
    switch (resolution) {
        case Resolution::kMax512:
            return 512;
        case Resolution::kMax1024:
            return 1024;
        case Resolution::kMax2048:
            return 2048;
        case Resolution::kMax4096:
            return 4096;
        default:
            return std::nullopt;
    }
}

}  // namespace texmint
