#include "ytd/save_dictionary.h"

#include "platform/moves.h"
#include "platform/system.h"
#include "platform/text.h"
#include "ytd/read_dictionary.h"

namespace texmint::ytd {
namespace {

namespace fs = std::filesystem;

ReadBackCheck checker(const Dictionary& dictionary, const WrittenDictionary& written) {
    return [&dictionary, &written](std::span<const std::uint8_t> back) -> Status {
        if (!std::equal(back.begin(), back.end(), written.file.begin(), written.file.end())) {
            return make_error("the file does not read back as it was written");
        }
        return check_written(dictionary, written);
    };
}

}  // namespace

fs::path kept_original_path(const fs::path& original) {
    fs::path kept = original;
    kept += ".orig";
    return kept;
}

Result<SavedDictionary> save_dictionary(const Dictionary& dictionary, const fs::path& target,
                                        ExistingMode mode) {
    const auto written = write_dictionary(dictionary);
    if (!written) return written.failure();
    const auto placed = place_file(written->file, target, mode, checker(dictionary, *written));
    if (!placed) return placed.failure();
    return SavedDictionary{*placed, written->system_bytes, written->graphics_bytes};
}

Result<SavedDictionary> replace_dictionary(const Dictionary& dictionary, const fs::path& original) {
    const std::string name = platform::path_text_lossy(original);
    const fs::path kept = kept_original_path(original);
    std::error_code ec;
    if (fs::exists(kept, ec)) {
        return make_error(name + ": " + platform::path_text_lossy(kept) +
                          " exists already; move it away to fit this dictionary in place");
    }
    const auto written = write_dictionary(dictionary);
    if (!written) return written.failure();
    const auto placed = write_temporary(written->file, original.parent_path(), original);
    if (!placed) return placed.failure();
    const fs::path* temporary = &placed->path;
    const auto drop = [&](const std::string& why) -> Result<SavedDictionary> {
        fs::remove(*temporary, ec);
        return make_error(why);
    };
    const auto back = read_whole_file(*temporary);
    if (!back) return drop(back.error());
    if (const auto checked = checker(dictionary, *written)(*back); !checked) {
        return drop("Could not write " + name + ": " + checked.error());
    }
    // The original keeps its bytes under the new name (a second name for the same file, taken
    // only when free); then the new file takes the original's name in one step.
    fs::create_hard_link(original, kept, ec);
    if (ec) {
        if (ec == std::errc::file_exists) {
            return drop(name + ": " + platform::path_text_lossy(kept) + " exists already");
        }
        ec.clear();
        fs::copy_file(original, kept, fs::copy_options::none, ec);
        if (ec)
            return drop("Could not keep the original as " + platform::path_text_lossy(kept) + ": " +
                        ec.message());
    }
    if (const auto error =
            platform::move_file(*temporary, original, platform::MoveMode::kReplace)) {
        fs::remove(kept, ec);
        return drop("Could not replace " + name + ": " + platform::describe(error));
    }
    return SavedDictionary{{original, false}, written->system_bytes, written->graphics_bytes};
}

}  // namespace texmint::ytd
