// What the header probes read from: an open file, or a file's first bytes read ahead with
// the file behind them for anything further.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/files.h"

namespace texmint::intake {

// Reads and skips forward as platform::InputFile does.
class ByteSource {
  public:
    virtual ~ByteSource() = default;

    // Fills `buffer` from the current position; fewer bytes only at the end; nothing on failure.
    virtual std::optional<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
    // Moves the position `count` bytes forward without reading them.
    virtual bool skip(std::uint64_t count) = 0;
};

// An open file, read from its current position.
class FileSource final : public ByteSource {
  public:
    explicit FileSource(platform::InputFile& file) : file_(file) {}

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        return file_.read(buffer);
    }
    bool skip(std::uint64_t count) override { return file_.skip(count); }

  private:
    platform::InputFile& file_;
};

}  // namespace texmint::intake
