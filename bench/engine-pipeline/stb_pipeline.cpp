// The reference for the engine's pipeline benchmark: the same work done with stb_image and
// stb_dxt in one process, one thread: decode an image, then for every level of the full chain
// compress it to BC1 (or BC3) and box-filter the next level, and write the DDS.
//
// Usage: stb_pipeline <input> <output.dds>
//        stb_pipeline --list <list> <output folder>   (lines "<input> bc1|bc3"; outputs N.dds)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

namespace {

std::vector<unsigned char> compress_level(const unsigned char* rgba, int w, int h, bool bc3) {
    const int size = bc3 ? 16 : 8;
    std::vector<unsigned char> out;
    out.reserve(static_cast<std::size_t>((w + 3) / 4) * ((h + 3) / 4) * size);
    unsigned char block[64], encoded[16];
    for (int by = 0; by < h; by += 4) {
        for (int bx = 0; bx < w; bx += 4) {
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    const int sx = std::min(bx + x, w - 1), sy = std::min(by + y, h - 1);
                    std::memcpy(block + (y * 4 + x) * 4,
                                rgba + (static_cast<std::size_t>(sy) * w + sx) * 4, 4);
                }
            }
            stb_compress_dxt_block(encoded, block, bc3 ? 1 : 0, STB_DXT_NORMAL);
            out.insert(out.end(), encoded, encoded + size);
        }
    }
    return out;
}

std::vector<unsigned char> half(const unsigned char* rgba, int w, int h, int& nw, int& nh) {
    nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    std::vector<unsigned char> out(static_cast<std::size_t>(nw) * nh * 4);
    for (int y = 0; y < nh; ++y) {
        for (int x = 0; x < nw; ++x) {
            for (int c = 0; c < 4; ++c) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                auto at = [&](int px, int py) {
                    return rgba[(static_cast<std::size_t>(py) * w + px) * 4 + c];
                };
                out[(static_cast<std::size_t>(y) * nw + x) * 4 + c] = static_cast<unsigned char>(
                    (at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
            }
        }
    }
    return out;
}

void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool convert(const char* input, const char* output, bool bc3) {
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(input, &w, &h, &n, 4);
    if (!pixels) {
        std::fprintf(stderr, "cannot read %s: %s\n", input, stbi_failure_reason());
        return false;
    }
    int levels = 1;
    while ((w >> (levels - 1)) > 1 || (h >> (levels - 1)) > 1) ++levels;
    FILE* out = std::fopen(output, "wb");
    if (!out) return false;
    unsigned char header[128] = {'D', 'D', 'S', ' '};
    put32(header + 4, 124), put32(header + 8, 0xA1007), put32(header + 12, h),
        put32(header + 16, w);
    put32(header + 20, ((w + 3) / 4) * ((h + 3) / 4) * (bc3 ? 16 : 8)), put32(header + 28, levels);
    put32(header + 76, 32), put32(header + 80, 4),
        std::memcpy(header + 84, bc3 ? "DXT5" : "DXT1", 4);
    put32(header + 108, 0x401008);
    std::fwrite(header, 1, sizeof header, out);

    std::vector<unsigned char> level(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    for (int i = 0; i < levels; ++i) {
        const auto blocks = compress_level(level.data(), w, h, bc3);
        std::fwrite(blocks.data(), 1, blocks.size(), out);
        if (i + 1 < levels) {
            int nw = 0, nh = 0;
            level = half(level.data(), w, h, nw, nh);
            w = nw, h = nh;
        }
    }
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--list") == 0) {
        FILE* list = std::fopen(argv[2], "r");
        if (!list) return 1;
        char path[4096], format[8];
        int i = 0;
        while (std::fscanf(list, "%4095s %7s", path, format) == 2) {
            const std::string output = std::string(argv[3]) + "/" + std::to_string(i++) + ".dds";
            if (!convert(path, output.c_str(), std::strcmp(format, "bc3") == 0)) return 1;
        }
        std::fclose(list);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: stb_pipeline <input> <output.dds>\n"
                     "       stb_pipeline --list <list> <output folder>\n");
        return 1;
    }
    return convert(argv[1], argv[2], false) ? 0 : 1;
}
