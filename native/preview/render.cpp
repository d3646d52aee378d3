#include "preview/render.h"

#include <system_error>

#include "platform/moves.h"
#include "platform/system.h"
#include "platform/text.h"
#include "preview/png_file.h"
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

namespace {

// Two requests for one file may race: whichever finishes first provides the image.
Status move_into_cache(const runner::WorkFolder& work, const fs::path& png, const fs::path& image) {
    const std::error_code moved =
        platform::move_file(png, image, platform::MoveMode::kReplace,
                            [&](const fs::path& temporary) { work.note_temporary(temporary); });
    if (platform::is_disk_full(moved)) {
        return make_error(std::string(platform::kNoSpaceText) + ": " +
                          platform::path_text_lossy(image.parent_path()));
    }
    if (moved) return make_error("Preview image was not created.");
    return Done{};
}

}  // namespace

Status render_into(const fs::path& engine, std::string_view path, const fs::path& image,
                   const std::vector<std::string>& size, const platform::CancelSource* cancel) {
    Result<runner::WorkFolder> work = runner::create_work_folder(path);
    if (!work) return work.failure();
    const fs::path& folder = work->path();
    runner::EngineRunSettings settings;
    settings.cancel = cancel;
    const runner::EngineRun run =
        runner::run_engine(engine, preview_arguments(folder, path, size), settings);
    if (!run.ok) {
        if (runner::has_no_room_for(folder, 0)) {
            return make_error(runner::work_volume_full_message(folder.parent_path()));
        }
        // An engine that ran and failed could not read the file (truncated, empty, corrupt): say
        // why in its own words, as a conversion would.
        if (run.started && !run.cancelled) {
            return make_error("The engine could not read this file: " + run.problem);
        }
        return make_error("This texture could not be previewed.");
    }
    const std::optional<fs::path> png = find_png(folder);
    if (!png) return make_error("Preview image was not created.");
    return move_into_cache(*work, *png, image);
}

Status store_picture(const intake::DecodedImage& picture, std::string_view path,
                     const fs::path& image) {
    Result<runner::WorkFolder> work = runner::create_work_folder(path);
    if (!work) return work.failure();
    const fs::path png = work->path() / image.filename();
    if (Status written = write_png(picture, png); !written) {
        if (runner::has_no_room_for(work->path(), 0)) {
            return make_error(runner::work_volume_full_message(work->path().parent_path()));
        }
        return written;
    }
    return move_into_cache(*work, png, image);
}

}  // namespace texmint::preview
