// A lock file: proof that a live process owns something (a work folder). The system releases
// the lock when its process ends, however it ends, so a lock that can be taken belongs to
// nobody; a process id would not do (ids are reused). Here it is an flock on the file; on
// Windows the file is held open without sharing and deleted when it is closed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace texmint::platform {

// What was found at an existing lock file's name.
enum class LockProbe {
    kMissing,  // no file there
    kHeld,     // a live process holds it (or it cannot be told: counted as held)
    kTaken,    // nobody held it; it is held now by the answer's lock
};

struct TakenLock;

class LockFile {
  public:
    // Creates `file` (std::errc::file_exists when anything is there) and holds it.
    static std::optional<LockFile> create(const std::filesystem::path& file,
                                          std::error_code& error);

    // Holds the lock file at `file` when no live process does.
    static TakenLock take_abandoned(const std::filesystem::path& file);

    // True while `file` names the file this lock holds (nobody removed or replaced it).
    bool is_at(const std::filesystem::path& file) const;

    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile();

  private:
    explicit LockFile(std::intptr_t handle) : handle_(handle) {}
    void release();

    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;  // a file descriptor here, a HANDLE on Windows
};

struct TakenLock {
    LockProbe probe = LockProbe::kMissing;
    std::optional<LockFile> lock;  // with kTaken
};

}  // namespace texmint::platform
