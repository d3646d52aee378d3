// The output folders one batch makes ("DDS Output" beside the sources, or a custom folder that
// is not there yet). Each is made only as a texture is about to be placed in it, and the ones
// the batch made that hold nothing when it ends (its textures failed, or it was cancelled)
// are removed again, so a batch leaves no empty folder behind. Shared by the batch's threads.
#pragma once

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace texmint::convert {

class OutputFolders {
  public:
    // Makes `folder` with its missing parents, remembering each one made here. The error is
    // the system's.
    std::error_code ensure(const std::filesystem::path& folder);

    // Removes the folders made here that are empty now, the deepest first. One that holds
    // anything (another program's file included) stays.
    void remove_left_empty();

  private:
    std::mutex lock_;
    std::vector<std::filesystem::path> made_;  // in the order they were made
};

// Whether `folder` can be made, as far as can be told without making it: std::errc::not_a_directory
// when the nearest existing part of its path is not a folder, else no error.
std::error_code check_can_make(const std::filesystem::path& folder);

}  // namespace texmint::convert
