#include "intake/inspect.h"

#include "intake/file_kind.h"
#include "intake/pixel_alpha.h"
#include "intake/probe.h"
#include "platform/files.h"
#include "platform/parallel.h"
#include "platform/system.h"
#include "platform/text.h"

namespace texmint::intake {

std::string extension_of_text(const std::string& path) {
    const std::filesystem::path name = platform::path_from_text(path).filename();
    const std::string ext = platform::path_text_lossy(name.extension());
    return ext.empty() ? "" : platform::ascii_lower(ext.substr(1));
}

std::vector<InspectedTexture> inspect_textures(const std::vector<std::string>& paths) {
    std::vector<InspectedTexture> found(paths.size());
    platform::for_each_index(paths.size(), platform::reading_threads(), [&](std::size_t i) {
        const std::filesystem::path path = platform::path_from_text(paths[i]);
        const std::string ext = extension_of_text(paths[i]);
        std::error_code error;
        const auto facts = platform::file_facts(path, error);
        if (!facts) {
            found[i] = {paths[i], {}, {},
                        {},       {}, "It could not be read: " + platform::describe(error)};
            return;
        }
        if (auto special = special_file_reason(facts->special)) {
            found[i] = {paths[i], {}, {}, {}, {}, std::move(special)};
            return;
        }
        HeaderFacts header = probe_header(path, ext);
        if (header.refused) {
            found[i] = {paths[i], header.width, header.height, {}, {}, std::move(header.refused)};
            return;
        }
        found[i] = {
            paths[i], header.width, header.height, checked_alpha(path, ext, header.has_alpha), {}};
    });
    return found;
}

}  // namespace texmint::intake
