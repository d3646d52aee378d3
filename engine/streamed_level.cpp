#include "streamed_level.h"

#include <algorithm>
#include <cassert>

namespace texmint::engine {
namespace {

// Block rows per task: as level_bytes shares them.
constexpr std::uint32_t kBlockRowsPerTask = 4;

}  // namespace

StreamedLevel::StreamedLevel(bc::BlockFormat format, const bc::EncodeSettings& settings,
                             ThreadPool& pool)
    : format_(format), settings_(settings), pool_(pool) {}

StreamedLevel::~StreamedLevel() {
    // Tasks read the image and write the blocks: none may outlive them.
    pool_.wait();
}

void StreamedLevel::start(const Image& image) {
    rgba_ = image.rgba;
    width_ = image.width, height_ = image.height;
    blocks_.resize(bc::level_size(width_, height_, format_));
}

void StreamedLevel::encode_tasks(std::uint32_t first, std::uint32_t end) {
    const std::uint32_t block_rows = (height_ + 3) / 4;
    for (std::uint32_t task = first; task < end; ++task) {
        pool_.submit([this, task, block_rows] {
            bc::encode_block_rows(
                rgba_, width_, height_, format_, settings_, task * kBlockRowsPerTask,
                std::min(block_rows, (task + 1) * kBlockRowsPerTask), blocks_.data());
        });
    }
}

void StreamedLevel::rows_done(const Image& image, std::uint32_t rows) {
    if (rgba_.empty()) start(image);
    assert(image.rgba.data() == rgba_.data() && rows <= height_);
    const std::uint32_t complete = rows / (4 * kBlockRowsPerTask);
    if (complete > queued_tasks_) {
        encode_tasks(queued_tasks_, complete);
        queued_tasks_ = complete;
    }
}

void StreamedLevel::abandon() {
    pool_.wait();
    rgba_ = {};
    queued_tasks_ = 0;
}

std::vector<std::uint8_t> StreamedLevel::finish(const Image& image) {
    if (rgba_.empty()) start(image);
    assert(image.rgba.data() == rgba_.data());
    const std::uint32_t block_rows = (height_ + 3) / 4;
    const std::uint32_t tasks = (block_rows + kBlockRowsPerTask - 1) / kBlockRowsPerTask;
    const std::uint32_t first = queued_tasks_;
    pool_.for_each(tasks - first, [&](std::uint32_t i) {
        const std::uint32_t task = first + i;
        bc::encode_block_rows(rgba_, width_, height_, format_, settings_, task * kBlockRowsPerTask,
                              std::min(block_rows, (task + 1) * kBlockRowsPerTask), blocks_.data());
    });
    pool_.wait();
    rgba_ = {};
    queued_tasks_ = 0;
    return std::move(blocks_);
}

}  // namespace texmint::engine
