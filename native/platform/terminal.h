// What the command line needs to know about the terminal it writes to.
#pragma once

#include <optional>

namespace texmint::platform {

enum class Stream { kOutput, kError };

// True when the stream is a terminal (a console on Windows), not a file or a pipe.
bool is_terminal(Stream stream);

// The width of the terminal the stream shows in, in columns; nothing when it is not a
// terminal or the system does not say.
std::optional<unsigned> terminal_columns(Stream stream);

}  // namespace texmint::platform
