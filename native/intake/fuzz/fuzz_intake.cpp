// libFuzzer target for intake's readers: the header probes and the pixel checks, which read
// files the user dropped. The first byte picks the extension the file is named by (the rules
// go by content first, by name where it decides); the rest is the file. Any bytes must give
// facts or nothing known, never a crash, a hang or a read past what the file holds. Seed it
// with the engine's corpora and tests/engine/fuzz_regressions.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "intake/head_source.h"
#include "intake/pixel_alpha.h"
#include "intake/probe.h"
#include "intake/probe_internal.h"
#include "platform/file_heads.h"

namespace {

constexpr std::array<std::string_view, 6> kExtensions{"png", "jpg", "jpeg", "tga", "bmp", "dds"};

// One file per fuzzing process, rewritten for each input (in memory where /dev/shm is).
const std::filesystem::path& input_path() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path folder =
            std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        return folder / ("texmint-fuzz-intake-" + std::to_string(::getpid()));
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view ext = kExtensions[data[0] % kExtensions.size()];
    {
        std::ofstream out(input_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    using namespace texmint;
    const intake::HeaderFacts facts = intake::probe_header(input_path(), ext);
    if (facts.width.has_value() != facts.height.has_value()) __builtin_trap();
    // The scan reads the head ahead and the rest only where a rule needs it: the same facts.
    const std::filesystem::path::string_type& native = input_path().native();
    const std::size_t ahead = std::max<std::size_t>(intake::first_read_size(ext), 4096);
    platform::FileHead head = platform::read_head({&native, ahead, true});
    if (head.bytes) {
        intake::HeadSource source(*head.bytes, ahead, std::move(head.rest),
                                  [] { return platform::InputFile::open(input_path()); });
        const intake::HeaderFacts ahead_facts = intake::probe_open_file(source, ext, head.size);
        if (ahead_facts.width != facts.width || ahead_facts.height != facts.height ||
            ahead_facts.has_alpha != facts.has_alpha || ahead_facts.refused != facts.refused) {
            __builtin_trap();
        }
    }
    (void)texmint::intake::pixel_alpha(input_path(), ext);
    return 0;
}
