// texmint preview [--] FILE: renders a TGA or DDS file to a cached PNG and prints its path.
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "preview/preview.h"
#include "subcommands.h"
#include "terminal_text.h"

namespace texmint::cli {

namespace {

bool stdout_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return ::isatty(STDOUT_FILENO) != 0;
#endif
}

}  // namespace

// The path goes to a script as it is (to open the image); only on a terminal are its control
// characters escaped, as ls does.
int run_preview(const Arguments& arguments) {
    std::vector<std::string> files;
    bool options_done = false;
    for (const std::string& word : arguments) {
        if (!options_done && word == "--") {
            options_done = true;
        } else if (!options_done && word.size() > 1 && word[0] == '-') {
            return usage_error("preview: unknown option '" + word + "' (-- ends the options)");
        } else {
            files.push_back(word);
        }
    }
    if (files.size() != 1) return usage_error("preview takes exactly one file");
    const Result<std::string> png = preview::generate_preview(files.front());
    if (!png) {
        std::cerr << terminal_safe(png.error()) << '\n';
        return kExitFailed;
    }
    std::cout << (stdout_is_terminal() ? terminal_safe(*png) : *png) << '\n';
    return kExitOk;
}

}  // namespace texmint::cli
