// A small file system for one test: a tmpfs of a given size mounted in a mount namespace of
// the test process's own, so that nothing of it reaches the machine and it is gone when the
// process ends, however it ends. Mounting needs the administrator's rights (CI runs as root);
// elsewhere the tests that need one skip.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace texmint::testing {

class SmallVolume {
  public:
    // Mounts a tmpfs of `bytes` (mode 0755) at `folder`, made when missing.
    SmallVolume(const std::filesystem::path& folder, std::size_t bytes) : folder_(folder) {
        std::filesystem::create_directories(folder);
        if (::unshare(CLONE_NEWNS) != 0) {
            failure_ = std::string("unshare: ") + std::strerror(errno);
        } else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            failure_ = std::string("mount --make-rprivate /: ") + std::strerror(errno);
        } else if (const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
                   ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            failure_ = std::string("mount tmpfs: ") + std::strerror(errno);
        } else {
            mounted_ = true;
        }
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;
    ~SmallVolume() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }

    // Why it could not be mounted; empty when it is.
    const std::string& failure() const { return failure_; }

    // Writes zeros into `name` on the volume until it is full.
    void fill(const std::string& name = "filler") const {
        std::ofstream out(folder_ / name, std::ios::binary);
        const std::string block(4096, '\0');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
    }

  private:
    std::filesystem::path folder_;
    std::string failure_;
    bool mounted_ = false;
};

}  // namespace texmint::testing
