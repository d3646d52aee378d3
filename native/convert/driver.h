// convert_textures: a whole batch with the external engine, textures side by side. The names
// are decided first, in request order (numbered names, "_converted", the same-batch rules), so
// the outcome is the same whatever the number of textures at once; then the textures are
// encoded and placed, and the report lists them in request order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cancel.h"
#include "platform/result.h"
#include "records/records.h"

namespace texmint::convert {

enum class Verdict { kConverted, kSkipped, kFailed, kCancelled };

// One texture that has ended, as the progress callback sees it.
struct TextureEnd {
    std::size_t done = 0;   // textures ended so far, this one included
    std::size_t total = 0;  // textures in the batch
    std::size_t index = 0;  // this one's position in the request
    Verdict verdict = Verdict::kFailed;
    std::string path;                   // as received
    std::optional<std::string> output;  // the DDS written, when converted
    std::optional<std::string> reason;  // why, when failed
    std::optional<MipChoice> mips;      // how its mipmaps were made, when converted
};

// Called once per texture that ends converted, skipped or failed (not for those the
// cancellation stopped), one call at a time, from the batch's threads.
using ProgressFn = std::function<void(const TextureEnd&)>;

struct BatchSettings {
    unsigned jobs = 0;                // textures at once; 0: one per core
    std::uint64_t memory_budget = 0;  // bytes the engines may hold at once; 0: half the memory
    const platform::CancelSource* cancel = nullptr;
    ProgressFn progress;
    // Called as a texture's engine run starts (from the batch's threads, with its index).
    std::function<void(std::size_t)> started;
    // Whether the engine knows the mipmap options (-srgb, -nmap-mips, -keepcoverage). Without
    // them every texture is given exactly the arguments it had before they existed.
    // convert_textures asks the located engine.
    bool mip_options = false;
};

// Locates the engine, asks it whether it knows the mipmap options, and converts every texture.
// Fails as a whole only when the engine cannot be located (before anything is touched).
Result<ConvertReport> convert_textures(const std::vector<TextureInput>& files,
                                       const ConvertOptions& options,
                                       const BatchSettings& settings = {});

// The same with the engine's location handed in.
Result<ConvertReport> convert_batch(const Result<std::filesystem::path>& engine,
                                    const std::vector<TextureInput>& files,
                                    const ConvertOptions& options,
                                    const BatchSettings& settings = {});

// "{} converted · {} skipped · {} failed", and " · {} cancelled" when any were.
std::string summary_message(std::size_t converted, std::size_t skipped, std::size_t failed,
                            std::size_t cancelled = 0);

}  // namespace texmint::convert
