#include "preview/render.h"

#include <system_error>

#include "platform/moves.h"
#include "platform/text.h"
#include "runner/engine.h"
#include "runner/work_folders.h"

namespace texmint::preview {

namespace fs = std::filesystem;

std::vector<std::string> preview_arguments(const fs::path& folder, std::string_view path,
                                           const std::vector<std::string>& size) {
    std::vector<std::string> arguments{"-ft", "png"};
    arguments.insert(arguments.end(), size.begin(), size.end());
    arguments.insert(arguments.end(), {"-y", "-o", platform::path_text_lossy(folder),
                                       runner::engine_source_argument(path)});
    return arguments;
}

std::optional<fs::path> find_png(const fs::path& folder) {
    return runner::find_first_with_extension(folder, "png");
}

Status render_into(const fs::path& engine, std::string_view path, const fs::path& preview_folder,
                   const fs::path& image, const std::vector<std::string>& size) {
    Result<fs::path> folder = runner::create_fresh_folder(preview_folder, path);
    if (!folder) return make_error("Could not create preview folder: " + folder.error());
    Status outcome = Done{};
    const runner::EngineRun run =
        runner::run_engine(engine, preview_arguments(*folder, path, size));
    if (!run.ok) {
        // An engine that ran and failed could not read the file (truncated, empty, corrupt): say
        // why in its own words, as a conversion would.
        outcome = run.started && !run.cancelled
                      ? make_error("The engine could not read this file: " + run.problem)
                      : make_error("This texture could not be previewed.");
    } else if (std::optional<fs::path> png = find_png(*folder)) {
        // Two requests for one file may race: whichever finishes first provides the image.
        if (platform::move_file(*png, image, platform::MoveMode::kReplace)) {
            outcome = make_error("Preview image was not created.");
        }
    } else {
        outcome = make_error("Preview image was not created.");
    }
    runner::remove_folder(*folder);
    return outcome;
}

}  // namespace texmint::preview
