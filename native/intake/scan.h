// Expanding dropped or chosen paths into the supported texture files below them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cancel.h"
#include "records/records.h"

namespace texmint::intake {

// How far a walk has got: the folders listed and the other entries met so far.
struct ScanCounts {
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
};

// How a scan may be watched and stopped; both optional.
struct ScanSettings {
    // Raised from any thread: the walk stops at its next entry.
    const platform::CancelSource* cancel = nullptr;
    // Called from the walking thread while the walk goes on: once the walk has met a few dozen
    // entries, then at most about once every `progress_interval`.
    std::function<void(const ScanCounts&)> progress;
    std::chrono::milliseconds progress_interval{100};
};

// Walks folders recursively in the order given and the order folders list, and answers every
// png, jpg, jpeg, tga, bmp and dds file with its header facts, every .ytd file met, and every
// problem met on the way, each with its path and reason: a given path that cannot be reached,
// a folder that cannot be read, a texture or dictionary that is not a regular file or whose
// name is not valid text, a DDS file that is no 2D texture. Nothing when it was cancelled.
std::optional<ScanResult> scan_paths(const std::vector<std::string>& paths,
                                     const ScanSettings& settings);

// The textures of the detailed scan alone.
std::vector<ScannedTexture> scan_paths(const std::vector<std::string>& paths);

}  // namespace texmint::intake
