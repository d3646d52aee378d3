// A file's first bytes, read ahead in a batch, as a source for the probes. Most probes need
// no more than those bytes; one that reads on gets the rest from the file itself, opened
// then (or kept open by the read ahead) and moved to where the reading has got.
#pragma once

#include <functional>
#include <vector>

#include "intake/byte_source.h"

namespace texmint::intake {

class HeadSource final : public ByteSource {
  public:
    using Opener = std::function<std::optional<platform::InputFile>()>;

    // `head`: the first bytes; `asked`: how many were asked for (fewer means the file ends
    // there); `rest`: the file positioned after `head`, if still open; `open`: opens it anew.
    HeadSource(std::span<const std::uint8_t> head, std::size_t asked,
               std::optional<platform::InputFile> rest, Opener open);

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override;
    bool skip(std::uint64_t count) override;

  private:
    // The file positioned at `position_`; nothing when it cannot be opened.
    platform::InputFile* file_at_position();

    std::span<const std::uint8_t> head_;
    bool whole_file_;  // the head holds the whole file
    std::optional<platform::InputFile> file_;
    std::uint64_t file_position_;  // where `file_` is, when open
    Opener open_;
    std::uint64_t position_ = 0;
};

}  // namespace texmint::intake
