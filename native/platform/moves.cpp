// What both systems share of moving files into place: the temporary name, and the copy to a
// temporary beside the target that a move across volumes starts with.
#include "platform/moves.h"

#include "platform/moves_internal.h"
#include "platform/siphash.h"
#include "platform/system.h"
#include "platform/text.h"

namespace texmint::platform {

namespace fs = std::filesystem;

fs::path temporary_name_in(const fs::path& folder, const fs::path& target, int attempt) {
    SipHasher hasher = folder_key_hasher();
    hasher.write(path_text_lossy(target));
    hasher.write_u8(0xFF);
    hasher.write_u128_le(wall_clock_ns());
    hasher.write_u64_le(static_cast<std::uint64_t>(attempt));
    return folder / path_from_text(".tm-" + hex_key(hasher.finish()) + ".part");
}

std::error_code move_file(const fs::path& from, const fs::path& to, MoveMode mode,
                          const TemporaryNote& note) {
    constexpr auto kNul = fs::path::value_type{};
    if (from.native().find(kNul) != fs::path::string_type::npos ||
        to.native().find(kNul) != fs::path::string_type::npos) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    std::error_code error = move_once(from, to, mode);
    if (error != std::errc::cross_device_link) return error;
    fs::path temporary;
    if ((error = copy_beside(from, to, temporary, note))) return error;
    if ((error = move_once(temporary, to, mode))) {
        remove_quietly(temporary);
        return error;
    }
    remove_quietly(from);
    return {};
}

std::error_code copy_beside(const fs::path& from, const fs::path& to, fs::path& temporary,
                            const TemporaryNote& note) {
    constexpr int kAttempts = 16;
    std::error_code error;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary = temporary_name_in(to.parent_path(), to, attempt);
        if (note) note(temporary);
        error = copy_to_new_file(from, temporary);
        if (error != std::errc::file_exists) return error;
    }
    return error;
}

}  // namespace texmint::platform
