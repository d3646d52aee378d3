// Shared by the per-system move files.
#pragma once

#include <filesystem>
#include <system_error>

namespace texmint::platform {

// Copies `from` to a fresh temporary name beside `to`, which is stored in `temporary`.
std::error_code copy_beside(const std::filesystem::path& from, const std::filesystem::path& to,
                            std::filesystem::path& temporary);

}  // namespace texmint::platform
