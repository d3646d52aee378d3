// A small program for tests/windows/window_win.mjs: opens one of the window's native
// dialogs as the shell does and prints what it returned, one path a line (UTF-8), or
// "closed" for the message box.
//   texmint_window_probe message <title> <text>
//   texmint_window_probe open|multiple|folder|save <title> <folder>
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "app/window/win/dialogs.h"
#include "platform/text.h"
#include "platform/utf16_win.h"

int wmain(int argc, wchar_t** argv) {
    using namespace texmint;
    if (argc != 4) {
        std::fprintf(stderr, "usage: texmint_window_probe <mode> <title> <text or folder>\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring_view mode = argv[1];
    const std::string title = platform::utf16_to_utf8_lossy(argv[2]);
    const std::string third = platform::utf16_to_utf8_lossy(argv[3]);
    if (mode == L"message") {
        app::run_message_box(nullptr, title, third);
        std::printf("closed\n");
        return 0;
    }
    app::ChooserRequest request;
    request.kind =
        mode == L"save" ? app::ChooserRequest::Kind::kSave : app::ChooserRequest::Kind::kOpen;
    request.multiple = mode == L"multiple";
    request.directory = mode == L"folder";
    request.title = title;
    request.default_path = third;
    // Wine's save chooser appends the first filter's extension to a typed name that has
    // another one (Windows does not), so only the open choosers get filters here.
    if (request.kind == app::ChooserRequest::Kind::kOpen) {
        request.filters = {{"Textures", {"png", "jpg", "dds"}}};
    }
    for (const auto& path : app::run_chooser(nullptr, request)) {
        std::printf("%s\n", platform::path_text_lossy(path).c_str());
    }
    return 0;
}
