// A small child program for the process tests: what it does is chosen by its first
// argument.
//   args ...       writes each further argument as UTF-8, each followed by a zero byte
//   exit N         ends with exit code N
//   flood N        writes N bytes to standard output and N to standard error, alternating
//   stdin          writes how many bytes standard input held
//   touch FILE     creates FILE and ends with exit code 1
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void write_all(HANDLE stream, const std::string& bytes) {
    DWORD written = 0;
    for (std::size_t at = 0; at < bytes.size(); at += written) {
        if (!WriteFile(stream, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &written,
                       nullptr)) {
            std::exit(3);
        }
    }
}

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();
    return out;
}

int flood(long long count) {
    const std::string chunk(4096, 'x');
    for (long long left = count; left > 0; left -= chunk.size()) {
        const std::string piece = chunk.substr(0, left < 4096 ? left : 4096);
        write_all(GetStdHandle(STD_OUTPUT_HANDLE), piece);
        write_all(GetStdHandle(STD_ERROR_HANDLE), piece);
    }
    return 0;
}

int count_input() {
    long long total = 0;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof(buffer), &got, nullptr) &&
           got > 0) {
        total += got;
    }
    write_all(GetStdHandle(STD_OUTPUT_HANDLE), std::to_string(total));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring mode = argv[1];
    if (mode == L"args") {
        std::string out;
        for (int i = 2; i < argc; ++i) out += utf8(argv[i]) + '\0';
        write_all(GetStdHandle(STD_OUTPUT_HANDLE), out);
        return 0;
    }
    if (mode == L"exit" && argc == 3) return _wtoi(argv[2]);
    if (mode == L"flood" && argc == 3) return flood(_wtoi64(argv[2]));
    if (mode == L"stdin") return count_input();
    if (mode == L"touch" && argc == 3) {
        FILE* file = _wfopen(argv[2], L"wb");
        if (file) std::fclose(file);
        return 1;
    }
    return 2;
}
