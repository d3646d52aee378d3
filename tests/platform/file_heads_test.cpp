#include "platform/file_heads.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "support/files.h"

namespace texmint::platform {
namespace {

using testing::TempFolder;
using testing::write_file;

struct Entry {
    std::string name;
    std::string path;
};

std::vector<FileHead> read_all(HeadReader& reader, const FolderListing& folder,
                               const std::vector<Entry>& entries, std::size_t count) {
    std::vector<HeadRequest> requests;
    for (const Entry& entry : entries) {
        requests.push_back({&folder, &entry.name, &entry.path, count, true});
    }
    return reader.read(requests);
}

std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<failed>";
}

// Batched and one-by-one reading give the same answer for every kind of entry, including
// those the batch cannot finish itself (a folder, a named pipe with a writer and no data).
TEST(HeadReader, BatchedAndOneByOneAgree) {
    TempFolder temp;
    write_file(temp / "empty.png", "");
    write_file(temp / "short.png", "0123456789");
    write_file(temp / "exact.png", "0123456789abcdef");
    write_file(temp / "long.png", std::string(5000, 'x') + "end");
    std::filesystem::create_directory(temp / "folder.png");
    ASSERT_EQ(::mkfifo((temp / "pipe.png").c_str(), 0600), 0);
    const int writer = ::open((temp / "pipe.png").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);

    auto listing = FolderListing::open(temp.path().native());
    ASSERT_TRUE(listing);
    std::vector<Entry> entries;
    for (const std::string& name :
         {std::string("empty.png"), std::string("short.png"), std::string("exact.png"),
          std::string("long.png"), std::string("folder.png"), std::string("pipe.png"),
          std::string("missing.png"), std::string("nul\0.png", 8)}) {
        entries.push_back({name, temp.path().native() + "/" + name});
    }
    HeadReader batched(true), one_by_one(false);
    const auto fast = read_all(batched, *listing, entries, 16);
    const auto slow = read_all(one_by_one, *listing, entries, 16);
    ::close(writer);

    ASSERT_EQ(fast.size(), entries.size());
    if (!batched.batching()) std::cout << "no batched reading here: compared with itself\n";
    // A regular file the batch read is closed; one read on its own is left open.
    EXPECT_EQ(fast[1].rest.has_value(), !batched.batching());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(fast[i].opened, slow[i].opened);
        EXPECT_EQ(fast[i].size, slow[i].size);
        EXPECT_EQ(text(fast[i].bytes), text(slow[i].bytes));
    }
    EXPECT_EQ(text(fast[0].bytes), "");
    EXPECT_EQ(text(fast[1].bytes), "0123456789");
    EXPECT_EQ(text(fast[2].bytes), "0123456789abcdef");
    EXPECT_EQ(fast[3].size, 5003u);
    EXPECT_EQ(text(fast[3].bytes), std::string(16, 'x'));
    EXPECT_FALSE(fast[6].opened);
    EXPECT_FALSE(fast[7].opened);
}

// The one-by-one read leaves the file open after the head, for whoever reads on.
TEST(HeadReader, OneByOneLeavesTheRestOpen) {
    TempFolder temp;
    write_file(temp / "f.dds", "0123456789");
    const std::string path = (temp / "f.dds").native();
    FileHead head = read_head({nullptr, nullptr, &path, 4});
    EXPECT_EQ(text(head.bytes), "0123");
    ASSERT_TRUE(head.rest);
    std::array<std::uint8_t, 3> next{};
    EXPECT_EQ(head.rest->read(next), 3u);
    EXPECT_EQ(next[0], '4');
}

// More files than one batch holds, read as several batches by one reader.
TEST(HeadReader, ManyBatchesInARow) {
    TempFolder temp;
    std::vector<Entry> entries;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "t" + std::to_string(i) + ".tga";
        write_file(temp / name, std::to_string(i * 7));
        entries.push_back({name, (temp.path() / name).native()});
    }
    auto listing = FolderListing::open(temp.path().native());
    ASSERT_TRUE(listing);
    HeadReader reader;
    for (std::size_t first = 0; first < entries.size(); first += HeadReader::kMaxBatch) {
        const std::size_t count = std::min(HeadReader::kMaxBatch, entries.size() - first);
        const std::vector<Entry> batch(entries.begin() + first, entries.begin() + first + count);
        const auto heads = read_all(reader, *listing, batch, 8);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(text(heads[i].bytes), std::to_string((first + i) * 7));
        }
    }
}

}  // namespace
}  // namespace texmint::platform
