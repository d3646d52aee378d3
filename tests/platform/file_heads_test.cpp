#include "platform/file_heads.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/files.h"

namespace texmint::platform {
namespace {

using testing::TempFolder;
using testing::write_file;

std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<failed>";
}

// Whether the listing called it regular or not, every kind of entry gives the same size and
// bytes (a short read tells a regular file's size; the open file's metadata tells the rest).
TEST(ReadHead, TheSizeIsTheSameWhetherTheReadOrTheMetadataTellsIt) {
    TempFolder temp;
    write_file(temp / "empty.png", "");
    write_file(temp / "short.png", "0123456789");
    write_file(temp / "exact.png", "0123456789abcdef");
    write_file(temp / "long.png", std::string(5000, 'x') + "end");
    std::filesystem::create_directory(temp / "folder.png");
    ASSERT_EQ(::mkfifo((temp / "pipe.png").c_str(), 0600), 0);
    const int writer = ::open((temp / "pipe.png").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);

    struct Case {
        std::string name;
        bool regular;
        bool opened;
        std::optional<std::uint64_t> size;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty.png", true, true, 0, ""},
        {"short.png", true, true, 10, "0123456789"},
        {"exact.png", true, true, 16, "0123456789abcdef"},
        {"long.png", true, true, 5003, std::string(16, 'x')},
        {"pipe.png", false, true, 0, "<failed>"},  // nothing written: no bytes, and no waiting
        {"missing.png", true, false, std::nullopt, "<failed>"},
        {std::string("nul\0.png", 8), true, false, std::nullopt, "<failed>"},
    };
    for (const Case& c : cases) {
        for (const bool listed_regular : {true, false}) {
            if (!c.regular && listed_regular) continue;
            SCOPED_TRACE(c.name + (listed_regular ? " (listed regular)" : ""));
            const std::string path = temp.path().native() + "/" + c.name;
            const FileHead head = read_head({&path, 16, listed_regular});
            EXPECT_EQ(head.opened, c.opened);
            EXPECT_EQ(head.size, c.size);
            EXPECT_EQ(text(head.bytes), c.bytes);
        }
    }
    ::close(writer);
}

// The read leaves the file open after the head, for whoever reads on.
TEST(ReadHead, LeavesTheRestOpen) {
    TempFolder temp;
    write_file(temp / "f.dds", "0123456789");
    const std::string path = (temp / "f.dds").native();
    FileHead head = read_head({&path, 4});
    EXPECT_EQ(text(head.bytes), "0123");
    EXPECT_EQ(head.size, 10u);
    ASSERT_TRUE(head.rest);
    std::array<std::uint8_t, 3> next{};
    EXPECT_EQ(head.rest->read(next), 3u);
    EXPECT_EQ(next[0], '4');
}

// Many files at once come back in order.
TEST(ReadHeads, OneResultPerRequestInOrder) {
    TempFolder temp;
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "t" + std::to_string(i) + ".tga";
        write_file(temp / name, std::to_string(i * 7));
        paths.push_back((temp.path() / name).native());
    }
    std::vector<HeadRequest> requests;
    for (const std::string& path : paths) requests.push_back({&path, 8, true});
    const auto heads = read_heads(requests);
    ASSERT_EQ(heads.size(), paths.size());
    for (std::size_t i = 0; i < heads.size(); ++i) {
        EXPECT_EQ(text(heads[i].bytes), std::to_string(i * 7));
    }
}

}  // namespace
}  // namespace texmint::platform
