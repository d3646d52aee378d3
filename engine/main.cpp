// texconv: converts images to DDS (and renders PNG previews) from the command line.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "convert.h"
#include "image_codec.h"
#include "options.h"
#include "paths.h"
#include "thread_pool.h"

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs windows.h first
#include <shellapi.h>
#endif

#ifndef TEXMINT_VERSION
#define TEXMINT_VERSION "0.0.0"
#endif

namespace {

using namespace texmint::engine;

// The arguments after the program name, as UTF-8 on Windows (whatever the code page).
std::vector<std::string> arguments_of(int argc, char** argv) {
#ifdef _WIN32
    (void)argc, (void)argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i) {
        const std::wstring w(wide[i]);
        const int n =
            WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
        std::string text(n, '\0');
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), text.data(), n, nullptr, nullptr);
        arguments.push_back(std::move(text));
    }
    LocalFree(wide);
    return arguments;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

std::string banner() {
    return std::string("texconv ") + TEXMINT_VERSION + " - the Quillmoor Texmint DDS engine (" +
           codec_backend_name() + ")";
}

// One file's conversion; running out of memory fails that file, not the whole run.
Result<std::filesystem::path> convert_guarded(const std::filesystem::path& source,
                                              const Options& options, ThreadPool& pool) {
    try {
        return convert_file(source, options, pool, std::cerr);
    } catch (const std::bad_alloc&) {
        return make_error("not enough memory to convert it");
    } catch (const std::exception& e) {
        return make_error(e.what());
    }
}

int convert_all(const Options& options) {
    if (options.show_logo) std::cout << banner() << "\n\n";
    if (options.output_dir) {
        std::error_code error;
        std::filesystem::create_directories(*options.output_dir, error);
    }
    ThreadPool pool(threads_for_run(options, std::getenv(kThreadsVariable), std::cerr));
    int failures = 0;
    for (const auto& source : options.files) {
        std::cout << "reading " << path_for_display(source) << "\n";
        auto written = convert_guarded(source, options, pool);
        if (written) {
            std::cout << "writing " << path_for_display(*written) << "\n";
        } else {
            std::cerr << "texconv: error: " << path_for_display(source) << ": " << written.error()
                      << "\n";
            ++failures;
        }
    }
    std::cout.flush();
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    auto invocation = parse_command_line(arguments_of(argc, argv));
    if (!invocation) {
        std::cerr << "texconv: error: " << invocation.error() << "\n";
        return 1;
    }
    switch (invocation->action) {
        case Action::kHelp:
            std::cout << banner() << "\n\n" << usage_text();
            return 0;
        case Action::kVersion:
            std::cout << banner() << "\n" << engine_line() << "\n";
            return 0;
        case Action::kConvert:
            break;
    }
    return convert_all(invocation->options);
}
