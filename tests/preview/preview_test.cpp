// Preview rendering with fake engines: the cache, its key, and every failure message.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "preview/cache.h"
#include "preview/preview.h"
#include "preview/request.h"
#include "runner/engine.h"
#include "support/images.h"
#include "support/tree.h"

namespace texmint::preview {
namespace {

namespace fs = std::filesystem;
using testing::entries_of;
using testing::read_file;
using testing::read_lines;
using testing::write_file;
using testing::write_script;

class Preview : public testing::TempTreeTest {
  protected:
    void SetUp() override {
        TempTreeTest::SetUp();
        engine_ = root() / "app" / "texconv";
        log_ = root() / "engine.log";
        write_script(engine_, testing::fake_engine_body(log_));
    }

    Result<std::string> preview(const std::string& path) {
        return render_cached(path, [&] { return Result<fs::path>(engine_); });
    }

    std::size_t engine_runs() const {
        std::vector<std::string> lines = read_lines(log_);
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "--"));
    }

    fs::path previews() const { return temp_root() / "previews"; }

    fs::path engine_;
    fs::path log_;
};

TEST_F(Preview, RendersOnceAndAnswersFromTheCacheAfterwards) {
    write_file(root() / "mod" / "paint.tga", "pixels");
    const std::string path = (root() / "mod" / "paint.tga").string();
    Result<std::string> first = preview(path);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(fs::path(*first).filename(), "paint.png");
    EXPECT_EQ(fs::path(*first).parent_path().parent_path(), previews());
    EXPECT_EQ(read_file(*first), "rendered " + path);
    EXPECT_EQ(engine_runs(), 1u);

    Result<std::string> second = preview(path);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(engine_runs(), 1u);
    // Only the PNG is left in the preview folder: the render folder is gone.
    EXPECT_EQ(entries_of(fs::path(*first).parent_path()), std::vector<std::string>{"paint.png"});
}

TEST_F(Preview, TheEngineGetsTheSixArguments) {
    write_file(root() / "my mod" / "a b.dds", "pixels");
    const std::string path = (root() / "my mod" / "a b.dds").string();
    ASSERT_TRUE(preview(path).ok());
    std::vector<std::string> arguments = read_lines(log_);
    ASSERT_EQ(arguments.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(arguments.begin() + 1, arguments.begin() + 5),
              (std::vector<std::string>{"-ft", "png", "-y", "-o"}));
    // The engine renders into a work folder of its own, as a conversion does.
    EXPECT_EQ(fs::path(arguments[5]).parent_path(), temp_root() / "convert");
    EXPECT_EQ(arguments[6], path);
    EXPECT_TRUE(entries_of(temp_root() / "convert").empty());
}

TEST_F(Preview, AChangedSizeOrWriteTimeRendersAfresh) {
    const fs::path file = root() / "paint.dds";
    write_file(file, "pixels");
    Result<std::string> first = preview(file.string());
    ASSERT_TRUE(first.ok());

    write_file(file, "pixels, more of them");
    Result<std::string> resized = preview(file.string());
    ASSERT_TRUE(resized.ok());
    EXPECT_NE(*resized, *first);
    EXPECT_EQ(engine_runs(), 2u);

    write_file(file, "PIXELS, more of them");  // same size, rewritten in place
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    Result<std::string> rewritten = preview(file.string());
    ASSERT_TRUE(rewritten.ok());
    EXPECT_NE(*rewritten, *resized);
    EXPECT_EQ(engine_runs(), 3u);
    EXPECT_TRUE(fs::exists(*first));  // old renderings stay
}

TEST_F(Preview, ThePathTextIsTheKeyAsSent) {
    write_file(root() / "mod" / "paint.tga", "pixels");
    Result<std::string> plain = preview((root() / "mod" / "paint.tga").string());
    Result<std::string> dotted = preview((root() / "mod" / "." / "paint.tga").string());
    ASSERT_TRUE(plain.ok() && dotted.ok());
    EXPECT_NE(*plain, *dotted);
    EXPECT_EQ(engine_runs(), 2u);
}

TEST_F(Preview, TheAnswerIsAnAbsolutePathAlsoForARelativeTempDirectory) {
    write_file(root() / "paint.tga", "pixels");
    fs::path saved = fs::current_path();
    fs::current_path(root());
    ::setenv("TMPDIR", "tmp", 1);
    Result<std::string> answer = preview((root() / "paint.tga").string());
    fs::current_path(saved);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_TRUE(fs::path(*answer).is_absolute()) << *answer;
    EXPECT_TRUE(fs::exists(*answer));
}

TEST(PreviewKey, IsPathThenSizeThenWriteTime) {
    const std::string a = preview_key("/x/a.tga", FileStamp{10, 99});
    EXPECT_EQ(a, preview_key("/x/a.tga", FileStamp{10, 99}));
    EXPECT_NE(a, preview_key("/x/a.tga", FileStamp{11, 99}));
    EXPECT_NE(a, preview_key("/x/a.tga", FileStamp{10, 100}));
    EXPECT_NE(a, preview_key("/x/A.tga", FileStamp{10, 99}));
    EXPECT_NE(a, preview_key("/x/a.tga", std::nullopt));
}

TEST(ExpectedImage, IsTheStemWithPng) {
    EXPECT_EQ(expected_image_name("/x/a.b.dds"), "a.b.png");
    EXPECT_EQ(expected_image_name("/x/noext"), "noext.png");
    EXPECT_EQ(expected_image_name("/"), "texture.png");
    EXPECT_EQ(expected_image_name("/x/.."), "texture.png");
}

TEST_F(Preview, AnEngineNamingItsPngDifferentlyIsAcceptedUnderTheExpectedName) {
    write_script(engine_, "echo -- >> '" + log_.string() +
                              "'\nfor a; do o=$p; p=$a; done; echo image > \"$o/Other.PNG\"\n");
    write_file(root() / "paint.tga", "pixels");
    Result<std::string> first = preview((root() / "paint.tga").string());
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(fs::path(*first).filename(), "paint.png");
    EXPECT_EQ(read_file(*first), "image\n");
    ASSERT_TRUE(preview((root() / "paint.tga").string()).ok());
    EXPECT_EQ(engine_runs(), 1u);
}

TEST_F(Preview, FailuresAreWordedForTheUser) {
    write_file(root() / "paint.tga", "pixels");
    const std::string path = (root() / "paint.tga").string();
    struct Case {
        std::string engine;
        std::string message;
    };
    const Case cases[] = {
        // An engine that fails says why, in its own words when it has any.
        {"exit 2\n", "The engine could not read this file: it ended with exit code 2"},
        {"echo 'texconv: error: paint.tga: bad TGA: end of stream' >&2; exit 1\n",
         "The engine could not read this file: paint.tga: bad TGA: end of stream"},
        {"for a; do o=$p; p=$a; done; echo > \"$o/paint.png\"; exit 1\n",
         "The engine could not read this file: it ended with exit code 1"},
        {"exit 0\n", "Preview image was not created."},
        {"for a; do o=$p; p=$a; done; echo > \"$o/paint.pngx\"\n",
         "Preview image was not created."},
    };
    for (const Case& c : cases) {
        write_script(engine_, c.engine);
        Result<std::string> answer = preview(path);
        ASSERT_FALSE(answer.ok()) << c.engine;
        EXPECT_EQ(answer.error(), c.message) << c.engine;
    }
    // Nothing half-made is left in the cache: the next request runs the engine again.
    for (const auto& entry : fs::directory_iterator(previews())) {
        EXPECT_TRUE(fs::is_empty(entry.path())) << entry.path();
    }
}

TEST_F(Preview, AMissingFileIsReportedBeforeTheEngineIsLooked) {
    bool located = false;
    Result<std::string> answer = render_cached((root() / "absent.tga").string(), [&] {
        located = true;
        return Result<fs::path>(engine_);
    });
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "Texture file was not found.");
    EXPECT_FALSE(located);
}

TEST_F(Preview, APathWithANulNamesNoFile) {
    write_file(root() / "paint.tga", "pixels");
    Result<std::string> answer =
        preview((root() / "paint.tga").string() + std::string(1, '\0') + "x");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "Texture file was not found.");
    EXPECT_EQ(engine_runs(), 0u);
}

TEST_F(Preview, AFolderPassesTheExistenceTest) {
    fs::create_directories(root() / "folder.dds");
    write_script(engine_, "exit 1\n");
    Result<std::string> answer = preview((root() / "folder.dds").string());
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "The engine could not read this file: it ended with exit code 1");
}

TEST_F(Preview, AMissingEngineFailsBeforeAnyFolderIsMade) {
    write_file(root() / "paint.tga", "pixels");
    Result<std::string> answer = render_cached((root() / "paint.tga").string(), [&] {
        return runner::locate_engine_beside(root() / "empty" / "quillmoor-texmint");
    });
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(),
              "DDS engine missing. Keep texconv in the same folder as quillmoor-texmint");
    EXPECT_FALSE(fs::exists(temp_root()));
}

TEST_F(Preview, AForeignPreviewRootIsRefused) {
    write_file(root() / "paint.tga", "pixels");
    fs::create_directories(root() / "elsewhere");
    fs::create_directories(temp_root());
    fs::create_symlink(root() / "elsewhere", previews());
    Result<std::string> answer = preview((root() / "paint.tga").string());
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().rfind("Could not create preview folder: ", 0), 0u) << answer.error();
    EXPECT_TRUE(fs::is_empty(root() / "elsewhere"));
    EXPECT_EQ(engine_runs(), 0u);
}

TEST_F(Preview, SimultaneousRequestsForOneFileSeeAWholePng) {
    write_script(engine_,
                 "for a; do o=$p; p=$a; done\n"
                 "head -c 200000 /dev/zero | tr '\\0' x > \"$o/paint.png\"\n");
    write_file(root() / "paint.tga", "pixels");
    const std::string path = (root() / "paint.tga").string();
    std::vector<Result<std::string>> answers(4, make_error("not run"));
    std::vector<std::thread> threads;
    for (auto& answer : answers) {
        threads.emplace_back([&] { answer = preview(path); });
    }
    for (std::thread& t : threads) t.join();
    for (const Result<std::string>& answer : answers) {
        ASSERT_TRUE(answer.ok()) << answer.error();
        EXPECT_EQ(read_file(*answer), std::string(200000, 'x'));
    }
}

TEST_F(Preview, TheRealEngineRendersATgaToPng) {
    const fs::path engine = fs::path(TEXMINT_BIN_DIR) / "texconv";
    if (!fs::exists(engine)) GTEST_SKIP() << "no engine built at " << engine;
    write_file(root() / "paint.tga", testing::tga_with_alpha(8, 4));
    Result<std::string> answer =
        render_cached((root() / "paint.tga").string(), [&] { return Result<fs::path>(engine); });
    ASSERT_TRUE(answer.ok()) << answer.error();
    std::string png = read_file(*answer);
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(testing::get_le32(png, 16), 0x08000000u);  // width 8, big-endian
}

TEST(ThumbnailSize, KeepsTheAspectWithinTheEdgeAndNeverEnlarges) {
    struct Case {
        std::uint32_t width, height, edge;
        std::uint32_t expected_width, expected_height;
    };
    const Case cases[] = {
        {4096, 4096, 96, 96, 96}, {4096, 1024, 96, 96, 24}, {100, 1000, 96, 10, 96},
        {64, 32, 96, 64, 32},     {96, 96, 96, 96, 96},     {5000, 1, 96, 96, 1},
    };
    for (const Case& c : cases) {
        const ThumbnailSize size = thumbnail_size(c.width, c.height, c.edge);
        EXPECT_EQ(size.width, c.expected_width) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.expected_height) << c.width << "x" << c.height;
    }
}

TEST_F(Preview, ThumbnailsAreRenderedSmallOnceAndApartFromPreviews) {
    write_file(root() / "paint.tga", testing::tga(512, 256, 32, 8) + std::string(64, 'x'));
    const std::string path = (root() / "paint.tga").string();
    auto thumbnail = [&] {
        return render_cached(
            path, [&] { return Result<fs::path>(engine_); }, 96);
    };
    Result<std::string> first = thumbnail();
    ASSERT_TRUE(first.ok()) << first.error();
    const std::vector<std::string> arguments = read_lines(log_);
    EXPECT_EQ(std::vector<std::string>(arguments.begin() + 1, arguments.begin() + 7),
              (std::vector<std::string>{"-ft", "png", "-w", "96", "-h", "48"}));
    ASSERT_TRUE(thumbnail().ok());
    EXPECT_EQ(engine_runs(), 1u);
    Result<std::string> full = preview(path);
    ASSERT_TRUE(full.ok());
    EXPECT_NE(fs::path(*full).parent_path(), fs::path(*first).parent_path());
    EXPECT_EQ(engine_runs(), 2u);

    // A file whose size the header does not tell gets no thumbnail.
    write_file(root() / "odd.tga", "short");
    Result<std::string> odd =
        render_cached((root() / "odd.tga").string(), [&] { return Result<fs::path>(engine_); }, 96);
    ASSERT_FALSE(odd.ok());
    EXPECT_EQ(odd.error(), "This texture could not be previewed.");
}

// A texture larger than 4096 on a side is previewed at most 4096 on its longer side (the
// aspect kept), cached apart from a rendering at its stored size; one of 4096 is shown whole.
TEST_F(Preview, ALargeTextureIsPreviewedDownscaled) {
    write_file(root() / "big.dds", testing::dds(16384, 8192, "DXT1", 0, 0));
    write_file(root() / "edge.dds", testing::dds(4096, 4096, "DXT1", 0, 0));
    ASSERT_TRUE(preview((root() / "big.dds").string()).ok());
    std::vector<std::string> arguments = read_lines(log_);
    EXPECT_EQ(std::vector<std::string>(arguments.begin() + 1, arguments.begin() + 7),
              (std::vector<std::string>{"-ft", "png", "-w", "4096", "-h", "2048"}));
    EXPECT_NE(preview_key((root() / "big.dds").string(), stamp_of(root() / "big.dds"), 4096),
              preview_key((root() / "big.dds").string(), stamp_of(root() / "big.dds")));
    ASSERT_TRUE(preview((root() / "edge.dds").string()).ok());
    arguments = read_lines(log_);
    EXPECT_EQ(arguments[arguments.size() - 5], "png") << "no size arguments at 4096";
}

// A named pipe is said to be one, before the engine is run (it would wait on it forever).
TEST_F(Preview, ANamedPipeIsNotARegularFile) {
    ASSERT_EQ(::mkfifo((root() / "pipe.tga").c_str(), 0600), 0);
    for (const std::optional<std::uint32_t> edge : {std::optional<std::uint32_t>{}, {96u}}) {
        Result<std::string> answer = render_cached((root() / "pipe.tga").string(),
                                                   [&] { return Result<fs::path>(engine_); }, edge);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error(), "Not a regular file: a named pipe.");
    }
    EXPECT_EQ(engine_runs(), 0u);
}

TEST_F(Preview, TheRealEngineRendersASmallThumbnail) {
    const fs::path engine = fs::path(TEXMINT_BIN_DIR) / "texconv";
    if (!fs::exists(engine)) GTEST_SKIP() << "no engine built at " << engine;
    write_file(root() / "paint.tga", testing::tga_with_alpha(400, 200));
    Result<std::string> answer = render_cached((root() / "paint.tga").string(),
                                               [&] { return Result<fs::path>(engine); }, 96);
    ASSERT_TRUE(answer.ok()) << answer.error();
    const std::string png = read_file(*answer);
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(testing::get_le32(png, 16), 0x60000000u);  // width 96, big-endian
    EXPECT_EQ(testing::get_le32(png, 20), 0x30000000u);  // height 48
}

}  // namespace
}  // namespace texmint::preview
