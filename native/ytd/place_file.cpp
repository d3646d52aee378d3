/*
 * Puts finished bytes under a target name without a half-written file ever standing there.
 * place_file has write_temporary fill a new file in the target's folder, reads it back through the
 * caller's check if one is given, then moves it into place as the mode asks. The returned
 * Temporary also carries the work folder that noted the file, so place_file holds both until the
 * move has succeeded or the file has been removed.
 */
#include "ytd/place_file.h"

#include <fstream>

#include "platform/moves.h"
#include "platform/system.h"
#include "platform/text.h"
#include "ytd/read_dictionary.h"

namespace texmint::ytd {
namespace {

namespace fs = std::filesystem;

constexpr int kMostNumbers = 9999;
constexpr int kTemporaryAttempts = 16;

// With target "a.ytd", n = 3 gives "a_3.ytd" and n = 10000, one past kMostNumbers, gives
// "a_copy.ytd".
fs::path numbered(const fs::path& target, int n) {
    const std::string stem = platform::path_text_lossy(target.stem());
    const std::string ext = platform::path_text_lossy(target.extension());
    const std::string suffix = n > kMostNumbers ? "_copy" : "_" + std::to_string(n);
    return target.parent_path() / platform::path_from_text(stem + suffix + ext);
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

Result<Temporary> write_temporary(std::span<const std::uint8_t> bytes, const fs::path& folder,
                                  const fs::path& target) {
    auto work = runner::create_work_folder(platform::path_text_lossy(target));
    if (!work) return work.failure();
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const fs::path temporary = platform::temporary_name_in(folder, target, attempt);
        std::error_code ec;
        if (fs::exists(temporary, ec)) continue;
        // Noted before the file is created, so a process that dies during the write still leaves a
        // record to clean up by.
        work->note_temporary(temporary);
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            // A target without a parent has an empty folder, tested here as "." because an empty
            // path is not a directory.
            const std::string why = fs::is_directory(folder.empty() ? fs::path(".") : folder, ec)
                                        ? "the folder cannot be written to"
                                        : "there is no folder " + platform::path_text_lossy(folder);
            return make_error("Could not write " + platform::path_text_lossy(target) + ": " + why);
        }
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        // Tested after close, since buffered bytes are flushed there and a full disk may not show
        // any sooner.
        if (!out) {
            remove_quietly(temporary);
            return make_error("Could not write " + platform::path_text_lossy(target) +
                              " (is the disk full?)");
        }
        return Temporary{temporary, std::move(*work)};
    }
    return make_error("Could not write " + platform::path_text_lossy(target) +
                      ": no free temporary name beside it");
}

Result<Placed> place_file(std::span<const std::uint8_t> bytes, const fs::path& target,
                          ExistingMode mode, const ReadBackCheck& check) {
    std::error_code ec;
    if (mode == ExistingMode::kSkip && fs::exists(target, ec)) return Placed{target, true};
    const auto written = write_temporary(bytes, target.parent_path(), target);
    if (!written) return written.failure();
    const fs::path* temporary = &written->path;
    if (check) {
        const auto back = read_whole_file(*temporary);
        Status checked = back ? check(*back) : Status(back.failure());
        if (!checked) {
            remove_quietly(*temporary);
            return make_error("Could not write " + platform::path_text_lossy(target) + ": " +
                              checked.error());
        }
    }
    const auto fail = [&](const std::error_code& error) -> Result<Placed> {
        remove_quietly(*temporary);
        return make_error("Could not save " + platform::path_text_lossy(target) + ": " +
                          platform::describe(error));
    };
    if (mode == ExistingMode::kReplace) {
        if (const auto error =
                platform::move_file(*temporary, target, platform::MoveMode::kReplace)) {
            return fail(error);
        }
        return Placed{target, false};
    }
    // n = 0 tries the target itself, 1 to 9999 the numbered names and 10000 the "_copy" name.
    // Attempting the move instead of looking first leaves no gap in which another process could
    // take the name.
    for (int n = 0; n <= kMostNumbers + 1; ++n) {
        const fs::path name = n == 0 ? target : numbered(target, n);
        const auto error = platform::move_file(*temporary, name, platform::MoveMode::kNoReplace);
        if (!error) return Placed{name, false};
        if (error != std::errc::file_exists) return fail(error);
        // The target appeared after the look at the top, so the temporary file is dropped and the
        // result is the same as if it had been there from the start.
        if (mode == ExistingMode::kSkip) {
            remove_quietly(*temporary);
            return Placed{target, true};
        }
    }
    return fail(std::make_error_code(std::errc::file_exists));
}

}  // namespace texmint::ytd
