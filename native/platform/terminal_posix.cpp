#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace texmint::platform {

namespace {

int descriptor(Stream stream) {
    return stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

bool is_terminal(Stream stream) {
    return ::isatty(descriptor(stream)) != 0;
}

std::optional<unsigned> terminal_columns(Stream stream) {
    if (!is_terminal(stream)) return std::nullopt;
    winsize size{};
    if (::ioctl(descriptor(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return std::nullopt;
    }
    return size.ws_col;
}

}  // namespace texmint::platform
