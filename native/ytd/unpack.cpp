#include "ytd/unpack.h"

#include <set>

#include "platform/text.h"
#include "ytd/dds_file.h"
#include "ytd/place_file.h"
#include "ytd/safe_name.h"

namespace texmint::ytd {

namespace fs = std::filesystem;

fs::path default_unpack_folder(const fs::path& dictionary) {
    fs::path stem = dictionary.stem();
    if (stem.empty() || stem == "." || stem == "..") stem = "dictionary";
    return dictionary.parent_path() / stem;
}

Result<std::vector<UnpackedTexture>> unpack_dictionary(const Dictionary& dictionary,
                                                       const fs::path& folder,
                                                       const UnpackSettings& settings) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        return make_error("Could not create the folder " + platform::path_text_lossy(folder) +
                          ": " + ec.message());
    }
    std::vector<UnpackedTexture> written;
    std::set<std::string> taken;  // lower-cased file names of this dictionary
    for (const DictionaryTexture& texture : dictionary.textures) {
        if (settings.cancel && settings.cancel->cancelled()) return make_error("Cancelled.");
        const std::string safe = safe_file_name(texture.name);
        std::string file_name = safe + ".dds";
        for (int n = 2; !taken.insert(platform::ascii_lower(file_name)).second; ++n) {
            file_name = safe + "_" + std::to_string(n) + ".dds";
        }
        UnpackedTexture unpacked;
        unpacked.name = platform::utf8_lossy(texture.name);
        unpacked.renamed = file_name != texture.name + ".dds";
        const ByteBuffer bytes = dds_file_for(texture);
        const auto placed =
            place_file(bytes, folder / platform::path_from_text(file_name), settings.existing);
        if (!placed) return placed.failure();
        unpacked.file = placed->path;
        unpacked.skipped = placed->skipped;
        written.push_back(std::move(unpacked));
        if (settings.progress) settings.progress(written.size(), dictionary.textures.size());
    }
    return written;
}

}  // namespace texmint::ytd
