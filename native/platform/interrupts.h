// Turning the user's interrupt (Ctrl-C, or a request to terminate) into a cancellation, for
// the command line: while an InterruptCatcher lives, SIGINT and SIGTERM (Ctrl-C, Ctrl-Break
// and the console closing on Windows) raise its CancelSource instead of ending the process.
#pragma once

#include "platform/cancel.h"

namespace texmint::platform {

class InterruptCatcher {
  public:
    // At most one lives at a time (the system has one handler per signal).
    explicit InterruptCatcher(CancelSource& cancel);
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
    ~InterruptCatcher();

    // The exit status a shell expects of a program ended by the interrupt that came (128 plus
    // the signal's number: 130 for Ctrl-C, 143 for a request to terminate); 0 when none came.
    int exit_status() const;
};

}  // namespace texmint::platform
