#include "intake/file_kind.h"

namespace texmint::intake {

std::optional<std::string> special_file_reason(platform::SpecialFile special) {
    switch (special) {
        case platform::SpecialFile::kPipe:
            return "Not a regular file: a named pipe.";
        case platform::SpecialFile::kSocket:
            return "Not a regular file: a socket.";
        case platform::SpecialFile::kDevice:
            return "Not a regular file: a device.";
        case platform::SpecialFile::kNone:
            break;
    }
    return std::nullopt;
}

std::optional<std::string> not_a_regular_file(const std::filesystem::path& path) {
    const auto facts = platform::file_facts(path);
    if (!facts) return std::nullopt;
    return special_file_reason(facts->special);
}

}  // namespace texmint::intake
