// Reading file heads in batches through io_uring. Per file the batch holds a statx for the
// size and a chain open -> read -> close on a registered descriptor slot, so the whole batch
// takes one submission. The read asks not to wait (RWF_NOWAIT): a file whose bytes are not
// at hand at once, such as a named pipe or data not yet cached, and any other request the
// batch could not complete, is read again on its own the ordinary way. So the results are
// always those of one-by-one reading.
#include <dirent.h>
#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/file_heads.h"

namespace texmint::platform {

namespace {

enum Op : unsigned { kStat, kOpen, kRead, kClose, kOpsPerFile };

std::uint64_t tag(std::size_t file, Op op) {
    return file * kOpsPerFile + op;
}

constexpr int kPending = INT_MIN;  // no completion seen

}  // namespace

// The ring and everything the kernel writes into for a batch.
struct HeadReader::Ring {
    io_uring ring{};
    bool live = false;
    std::array<struct statx, kMaxBatch> stats{};
    std::array<std::vector<std::uint8_t>, kMaxBatch> buffers;
    std::array<std::array<int, kOpsPerFile>, kMaxBatch> results{};

    ~Ring() {
        if (live) io_uring_queue_exit(&ring);
    }
};

HeadReader::HeadReader(bool batched) {
    if (!batched) return;
    auto ring = std::make_unique<Ring>();
    // One thread submits and reaps, so completions can wait until it asks for them; older
    // kernels without those flags get a plain ring.
    constexpr unsigned kFlags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
    if (io_uring_queue_init(kMaxBatch * kOpsPerFile, &ring->ring, kFlags) < 0 &&
        io_uring_queue_init(kMaxBatch * kOpsPerFile, &ring->ring, 0) < 0) {
        return;
    }
    ring->live = true;
    if (io_uring_register_files_sparse(&ring->ring, kMaxBatch) < 0) return;
    ring_ = std::move(ring);
}

HeadReader::~HeadReader() = default;

namespace {

bool is_nameable(const std::string& native) {
    return native.find('\0') == std::string::npos;
}

// Queues the four operations for file `slot`.
void queue_file(io_uring& ring, std::pair<int, const char*> where, unsigned slot,
                struct statx& stat, std::vector<std::uint8_t>& bytes) {
    const auto [folder, name] = where;
    io_uring_sqe* sqe = io_uring_get_sqe(&ring);
    io_uring_prep_statx(sqe, folder, name, 0, STATX_SIZE | STATX_TYPE, &stat);
    sqe->user_data = tag(slot, kStat);

    sqe = io_uring_get_sqe(&ring);
    io_uring_prep_openat_direct(sqe, folder, name, O_RDONLY | O_NONBLOCK, 0, slot);
    sqe->flags |= IOSQE_IO_HARDLINK;
    sqe->user_data = tag(slot, kOpen);

    sqe = io_uring_get_sqe(&ring);
    io_uring_prep_read(sqe, static_cast<int>(slot), bytes.data(),
                       static_cast<unsigned>(bytes.size()), 0);
    sqe->rw_flags = RWF_NOWAIT;
    sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
    sqe->user_data = tag(slot, kRead);

    sqe = io_uring_get_sqe(&ring);
    io_uring_prep_close_direct(sqe, slot);
    sqe->user_data = tag(slot, kClose);
}

// Waits for `count` completions and notes each result by file and operation.
bool collect(io_uring& ring, unsigned count,
             std::array<std::array<int, kOpsPerFile>, HeadReader::kMaxBatch>& out) {
    unsigned seen = 0;
    while (seen < count) {
        io_uring_cqe* cqe = nullptr;
        const int waited = io_uring_wait_cqe(&ring, &cqe);
        if (waited == -EINTR) continue;
        if (waited < 0) return false;
        const std::uint64_t data = cqe->user_data;
        out[data / kOpsPerFile][data % kOpsPerFile] = cqe->res;
        io_uring_cqe_seen(&ring, cqe);
        ++seen;
    }
    return true;
}

// Every step worked, on a regular file, and the read agrees with the size: so the size and
// the bytes are of one and the same file.
bool completed(const std::array<int, kOpsPerFile>& result, const struct statx& stat,
               std::size_t count) {
    if (result[kStat] != 0 || result[kOpen] != 0 || result[kRead] < 0 || result[kClose] != 0) {
        return false;
    }
    const auto expected = std::min<std::uint64_t>(count, stat.stx_size);
    return S_ISREG(stat.stx_mode) && static_cast<std::uint64_t>(result[kRead]) == expected;
}

}  // namespace

std::pair<int, const char*> HeadReader::where(const HeadRequest& request) {
    if (request.folder == nullptr || request.folder->handle_ == FolderListing::kClosed) {
        return {AT_FDCWD, request.path->c_str()};
    }
    return {::dirfd(reinterpret_cast<DIR*>(request.folder->handle_)), request.name->c_str()};
}

std::vector<FileHead> HeadReader::read(std::span<const HeadRequest> requests) {
    assert(requests.size() <= kMaxBatch);
    unsigned queued = 0;
    if (ring_) {
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const HeadRequest& request = requests[i];
            ring_->results[i].fill(kPending);
            const std::string& name = request.folder ? *request.name : *request.path;
            if (!request.listed_regular || !is_nameable(name)) continue;
            ring_->buffers[i].resize(request.count);
            queue_file(ring_->ring, where(request), static_cast<unsigned>(i), ring_->stats[i],
                       ring_->buffers[i]);
            queued += kOpsPerFile;
        }
        const int submitted = queued ? io_uring_submit(&ring_->ring) : 0;
        const bool drained = submitted >= 0 &&
                             collect(ring_->ring, static_cast<unsigned>(submitted), ring_->results);
        if (!drained) {
            // Requests may still be running and writing into the ring's buffers: leave it be.
            static_cast<void>(ring_.release());
        } else if (static_cast<unsigned>(submitted) != queued) {
            ring_.reset();  // what was not taken stays queued: the ring is not used again
        }
    }
    std::vector<FileHead> heads(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (ring_ && completed(ring_->results[i], ring_->stats[i], requests[i].count)) {
            heads[i].opened = true;
            heads[i].size = ring_->stats[i].stx_size;
            std::vector<std::uint8_t>& bytes = ring_->buffers[i];
            bytes.resize(static_cast<std::size_t>(ring_->results[i][kRead]));
            heads[i].bytes = std::move(bytes);
            bytes = {};
        } else {
            heads[i] = read_head(requests[i]);
        }
    }
    return heads;
}

}  // namespace texmint::platform
