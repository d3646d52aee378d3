// Running a child process with its output captured. The arguments are handed to the child
// as a list, never through a shell. The child never outlives this process: it is ended when
// the process ends, however that happens (here the child asks the system for a signal when
// its parent dies; on Windows it runs in a job that is closed with the process).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/cancel.h"

namespace texmint::platform {

struct ProcessOutcome {
    bool started = false;    // the child could be created
    bool cancelled = false;  // it was ended because the cancellation was raised
    int exit_code = -1;      // its exit code; -1 when it did not start or was ended by a signal
    std::string out;         // everything it wrote to standard output
    std::string err;         // everything it wrote to standard error
};

struct RunOptions {
    // When raised, the child is ended at once and the run answers with `cancelled`. A run
    // started after it was raised does not start the child.
    const CancelSource* cancel = nullptr;
    // Variables set (or replaced) in the child's environment, on top of this process's own.
    std::vector<std::pair<std::string, std::string>> environment;
};

// Starts `program` with `arguments` (argv[1..]), standard input from the null device,
// standard output and standard error drained to the end while it runs, and waits for it
// without a time limit (but see RunOptions::cancel). Inherits the current folder.
ProcessOutcome run_process(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const RunOptions& options = {});

}  // namespace texmint::platform
