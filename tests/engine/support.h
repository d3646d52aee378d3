// Helpers for the engine's tests: scratch folders, running programs, and ImageMagick as the
// independent reference reader and fixture writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image.h"

namespace texmint::engine::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

struct RunResult {
    int exit_code = -1;
    std::string output;  // standard output and standard error together
};

// Runs a shell command line and waits for it.
RunResult run(const std::string& command);

// Single-quoted for the shell.
std::string shell_quoted(const std::filesystem::path& path);

// Runs ImageMagick's convert with the arguments (already quoted where needed); fails the test
// when it fails.
void magick(const std::string& arguments);

// The image as ImageMagick decodes it (8 bits per channel, RGBA).
Image magick_decode(const std::filesystem::path& file);

// The image as stb_image decodes it (RGBA); the second reference, for formats where ImageMagick
// 6 strays from the format (it stores TGA rows in the wrong order, widens 4-bit BMP channels by
// shifting).
Image stb_decode(const std::filesystem::path& file);

// Writes the image with ImageMagick: `options` go before the output, `coder` (such as "PNG8:" or
// "BMP3:") is put in front of the output's name; without it the extension picks the format.
void magick_encode(const Image& image, const std::filesystem::path& file,
                   const std::string& options = "", const std::string& coder = "");

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// The largest difference of any channel of any texel; images of different sizes give 256.
int max_difference(const Image& a, const Image& b);

// A test image: smooth colour gradients with a varied alpha channel (all 255 when `opaque`).
Image pattern(std::uint32_t width, std::uint32_t height, bool opaque);

}  // namespace texmint::engine::testing
