// texmint preview FILE: renders a TGA or DDS file to a cached PNG and prints its path.
#include <iostream>

#include "preview/preview.h"
#include "subcommands.h"

namespace texmint::cli {

int run_preview(const Arguments& arguments) {
    if (arguments.size() != 1) return usage_error("preview takes exactly one file");
    const Result<std::string> png = preview::generate_preview(arguments.front());
    if (!png) {
        std::cerr << png.error() << '\n';
        return kExitFailed;
    }
    std::cout << *png << '\n';
    return kExitOk;
}

}  // namespace texmint::cli
