#include "convert/engine.h"

#include <system_error>

#include "platform/process.h"
#include "platform/siphash.h"
#include "platform/system.h"

namespace texmint::convert {

namespace fs = std::filesystem;

Result<fs::path> locate_engine() {
    return locate_engine_beside(platform::executable_path());
}

Result<fs::path> locate_engine_beside(const Result<fs::path>& executable,
                                      const EngineNames& names) {
    if (!executable) return make_error("Could not locate Texmint: " + executable.error());
    fs::path folder = executable->parent_path();
    if (folder.empty()) return make_error("Could not locate the Texmint folder");
    fs::path engine = folder / fs::path(std::string(names.file_name));
    std::error_code ec;
    fs::file_status status = fs::status(engine, ec);
    if (ec || !fs::exists(status)) return make_error(std::string(names.missing_message));
    return engine;
}

Result<fs::path> private_temp_area(std::string_view area) {
    Result<fs::path> temp = platform::temp_directory();
    if (!temp) return make_error(temp.error());
    std::error_code ec;
    fs::path absolute = fs::absolute(*temp, ec);  // answers name these folders in full
    if (ec) return make_error(platform::describe(ec));
    fs::path root = absolute / std::string(kTempRootName);
    if (Status made = platform::ensure_private_folder(root); !made) return make_error(made.error());
    fs::path folder = root / std::string(area);
    if (Status made = platform::ensure_private_folder(folder); !made) {
        return make_error(made.error());
    }
    return folder;
}

std::string work_key(std::string_view source, unsigned __int128 time_ns) {
    platform::SipHasher hasher = platform::folder_key_hasher();
    hasher.write(source);
    hasher.write_u8(0xFF);
    hasher.write_u128_le(time_ns);
    return platform::hex_key(hasher.finish());
}

Result<fs::path> create_work_folder(std::string_view source) {
    const std::string prefix = "Could not create temporary folder: ";
    Result<fs::path> root = private_temp_area(kWorkRootName);
    if (!root) return make_error(prefix + root.error());
    fs::path folder = *root / work_key(source, platform::wall_clock_ns());
    if (Status made = platform::ensure_private_folder(folder); !made) {
        return make_error(prefix + made.error());
    }
    return folder;
}

bool run_engine(const fs::path& engine, const std::vector<std::string>& arguments) {
    platform::ProcessOutcome outcome = platform::run_process(engine, arguments);
    return outcome.started && outcome.exit_code == 0;
}

void remove_work_folder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace texmint::convert
