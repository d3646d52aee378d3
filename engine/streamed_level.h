// Block compression of a level while its rows are still being decoded: every finished run of
// block rows goes to the pool at once, so the encoder works beside the decoder instead of after
// it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bc/bc.h"
#include "image.h"
#include "image_codec.h"
#include "thread_pool.h"

namespace texmint::engine {

class StreamedLevel final : public RowReceiver {
  public:
    StreamedLevel(bc::BlockFormat format, const bc::EncodeSettings& settings, ThreadPool& pool);
    StreamedLevel(const StreamedLevel&) = delete;
    StreamedLevel& operator=(const StreamedLevel&) = delete;
    ~StreamedLevel() override;

    void rows_done(const Image& image, std::uint32_t rows) override;
    void abandon() override;

    // Encodes what the reports left (all of it when none came) and hands over the level's blocks:
    // the same bytes as encoding the finished image at once.
    std::vector<std::uint8_t> finish(const Image& image);

  private:
    void start(const Image& image);
    void encode_tasks(std::uint32_t first, std::uint32_t end);

    bc::BlockFormat format_;
    bc::EncodeSettings settings_;
    ThreadPool& pool_;
    std::span<const std::uint8_t> rgba_;
    std::uint32_t width_ = 0, height_ = 0;
    std::uint32_t queued_tasks_ = 0;  // tasks [0, queued_tasks_) are in the pool
    std::vector<std::uint8_t> blocks_;
};

}  // namespace texmint::engine
