// The child the process tests start:
//   echo ARG...      writes each argument on a line of its own to standard output
//   flood BYTES      writes BYTES to standard error and BYTES to standard output, in turns
//   exit CODE        ends with CODE
//   stdin            writes how many bytes standard input held
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int flood(long long bytes) {
    static char chunk[4096];
    std::memset(chunk, 'x', sizeof chunk);
    for (long long done = 0; done < bytes; done += sizeof chunk) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<long long>(sizeof chunk, bytes - done));
        if (std::fwrite(chunk, 1, n, stderr) != n) return 3;
        if (std::fwrite(chunk, 1, n, stdout) != n) return 3;
    }
    return 0;
}

long long count_stdin() {
    long long total = 0;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        total += static_cast<long long>(got);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    const std::string mode = argv[1];
    if (mode == "echo") {
        for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
        return 0;
    }
    if (mode == "flood" && argc == 3) return flood(std::atoll(argv[2]));
    if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
    if (mode == "stdin") {
        std::printf("%lld\n", count_stdin());
        return 0;
    }
    return 64;
}
