// System facts that the standard library answers alike on every platform.
#include <chrono>

#include "platform/system.h"

namespace texmint::platform {

Result<std::filesystem::path> temp_directory() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return make_error(describe(error));
    return folder;
}

std::optional<std::uint64_t> available_bytes(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(path, error);
    if (error || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
    return static_cast<std::uint64_t>(space.available);
}

unsigned __int128 wall_clock_ns() {
    using namespace std::chrono;
    const auto since_epoch =
        duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    if (since_epoch <= 0) return 0;
    const auto ns = static_cast<unsigned __int128>(since_epoch);
    return ns - ns % 100;
}

}  // namespace texmint::platform
