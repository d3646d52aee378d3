// libFuzzer target for the dictionary reader: any bytes either read as a dictionary, whose
// textures' data is then touched and written again, or give an error; never a crash, a hang or
// a read outside what was inflated. Seed it with tests/ytd/samples.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ytd/read_dictionary.h"
#include "ytd/write_dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    (void)texmint::ytd::read_dictionary_summary(file);
    const auto dictionary = texmint::ytd::read_dictionary(file);
    if (!dictionary) return 0;
    std::uint32_t sum = 0;
    for (const auto& texture : dictionary->textures) {
        for (std::uint8_t byte : texture.data.span()) sum += byte;
    }
    volatile std::uint32_t keep = sum;
    (void)keep;
    if (dictionary->graphics_bytes <= (4u << 20)) {
        const auto written = texmint::ytd::write_dictionary(*dictionary);
        if (written) (void)texmint::ytd::check_written(*dictionary, *written);
    }
    return 0;
}
