// Running a child process with its output captured. The arguments are handed to
// the child as a list, never through a shell.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace texmint::platform {

struct ProcessOutcome {
    bool started = false;  // the child could be created
    int exit_code = -1;    // its exit code; -1 when it did not start or was killed by a signal
    std::string out;       // everything it wrote to standard output
    std::string err;       // everything it wrote to standard error
};

// Starts `program` with `arguments` (argv[1..]), standard input from the null device,
// standard output and standard error drained to the end while it runs, and waits for it
// without a time limit. Inherits the environment and the current folder.
ProcessOutcome run_process(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments);

}  // namespace texmint::platform
