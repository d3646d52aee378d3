#include "support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace texmint::engine::testing {

ScratchDir::ScratchDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("texconv-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

RunResult run(const std::string& command) {
    RunResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string shell_quoted(const std::filesystem::path& path) {
    std::string out = "'";
    for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void magick(const std::string& arguments) {
    const RunResult r = run("convert " + arguments);
    ASSERT_EQ(r.exit_code, 0) << "convert " << arguments << "\n" << r.output;
}

Image magick_decode(const std::filesystem::path& file) {
    const RunResult size = run("identify -format '%w %h' " + shell_quoted(file.string() + "[0]"));
    Image image;
    if (size.exit_code != 0 ||
        std::sscanf(size.output.c_str(), "%u %u", &image.width, &image.height) != 2) {
        ADD_FAILURE() << "identify failed on " << file << ": " << size.output;
        return {};
    }
    const std::filesystem::path raw = file.string() + ".rgba";
    magick(shell_quoted(file.string() + "[0]") + " -depth 8 RGBA:" + shell_quoted(raw));
    image.rgba = read_bytes(raw);
    std::filesystem::remove(raw);
    EXPECT_EQ(image.rgba.size(), image.texel_count() * 4) << file;
    return image;
}

Image stb_decode(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = read_bytes(file);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) {
        ADD_FAILURE() << "stb_image cannot read " << file << ": " << stbi_failure_reason();
        return {};
    }
    Image image{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}};
    image.rgba.assign(pixels, pixels + image.texel_count() * 4);
    stbi_image_free(pixels);
    return image;
}

void magick_encode(const Image& image, const std::filesystem::path& file,
                   const std::string& options, const std::string& coder) {
    const std::filesystem::path raw = file.string() + ".in.rgba";
    write_bytes(raw, image.rgba);
    magick("-size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
           " -depth 8 RGBA:" + shell_quoted(raw) + " " + options + " " + coder +
           shell_quoted(file));
    std::filesystem::remove(raw);
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

int max_difference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
    return worst;
}

Image pattern(std::uint32_t width, std::uint32_t height, bool opaque) {
    Image image = make_image(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = image.rgba.data() + (std::size_t{y} * width + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1u, width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1u, height - 1));
            p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF);
            p[3] = opaque ? 255 : static_cast<std::uint8_t>((x * 31 + y * 17) & 0xFF);
        }
    }
    return image;
}

}  // namespace texmint::engine::testing
