#include "app/window/asset_scope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace texmint::app {
namespace {

namespace fs = std::filesystem;

// The page's own encoding of a path: encodeURIComponent, behind the leading "/".
std::string request_for(const std::string& path) {
    std::string encoded = "/";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
            encoded += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return encoded;
}

class AssetScopeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("texmint-scope-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        for (const char* file :
             {"pics/a.png", "pics/B.PNG", "pics/c.tga", "pics/deep/d.JpEg", "pics/e.bmp",
              "pictures/f.png", "other/secret.png", "previews/1f2e/preview.png"}) {
            write(root_ / file);
        }
        fs::create_directories(root_ / "pics/folder.png");
        fs::create_symlink(root_ / "other/secret.png", root_ / "pics/link.png");
        fs::create_symlink("/etc/passwd", root_ / "pics/passwd.png");
        fs::create_directory_symlink(root_ / "other", root_ / "pics/escape");
        fs::create_directory_symlink(root_ / "pics", root_ / "alias");
        // The preview folder and its parent as the program makes them: private to the user.
        fs::permissions(root_, fs::perms::owner_all);
        fs::permissions(root_ / "previews", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }
    ScopeDecision decide(const AssetScope& scope, const fs::path& path) const {
        return scope.decide(request_for(path.string())).decision;
    }

    fs::path root_;
};

TEST_F(AssetScopeTest, ServesImagesBelowAdmittedPathsOnly) {
    AssetScope scope(root_ / "previews");
    scope.admit(root_ / "pics");
    const std::pair<std::string, ScopeDecision> cases[] = {
        {"pics/a.png", ScopeDecision::kAllowed},
        {"pics/B.PNG", ScopeDecision::kAllowed},
        {"pics/deep/d.JpEg", ScopeDecision::kAllowed},
        {"pics/e.bmp", ScopeDecision::kAllowed},
        {"previews/1f2e/preview.png", ScopeDecision::kAllowed},
        {"pics/c.tga", ScopeDecision::kRefused},        // not an image the page reads
        {"pics/folder.png", ScopeDecision::kRefused},   // a folder
        {"other/secret.png", ScopeDecision::kRefused},  // never admitted
        {"pictures/f.png", ScopeDecision::kRefused},    // "pics" is not a prefix of it
        {"pics/../other/secret.png", ScopeDecision::kRefused},
        {"pics/link.png", ScopeDecision::kRefused},           // a link out of scope
        {"pics/passwd.png", ScopeDecision::kRefused},         // a link to /etc/passwd
        {"pics/escape/secret.png", ScopeDecision::kRefused},  // a folder link out of scope
        {"pics/missing.png", ScopeDecision::kMissing},
        {"other/missing.png", ScopeDecision::kRefused},  // no hint outside the scope
    };
    for (const auto& [relative, expected] : cases) {
        EXPECT_EQ(decide(scope, root_ / relative), expected) << relative;
    }
    EXPECT_EQ(scope.decide(request_for("/etc/passwd")).decision, ScopeDecision::kRefused);
}

TEST_F(AssetScopeTest, AnswersTheRealPathOfAnAllowedFile) {
    AssetScope scope(root_ / "previews");
    scope.admit(root_ / "alias");  // a link to pics admits pics itself
    const ScopeAnswer answer = scope.decide(request_for((root_ / "alias/a.png").string()));
    ASSERT_EQ(answer.decision, ScopeDecision::kAllowed);
    EXPECT_EQ(answer.file, fs::canonical(root_ / "pics/a.png"));
    EXPECT_EQ(decide(scope, root_ / "pics/a.png"), ScopeDecision::kAllowed);
}

TEST_F(AssetScopeTest, AdmittedFileCoversItselfOnly) {
    AssetScope scope(root_ / "previews");
    scope.admit(root_ / "pics/a.png");
    scope.admit(root_ / "does/not/exist");
    EXPECT_EQ(decide(scope, root_ / "pics/a.png"), ScopeDecision::kAllowed);
    EXPECT_EQ(decide(scope, root_ / "pics/e.bmp"), ScopeDecision::kRefused);
    EXPECT_EQ(scope.roots().size(), 1u);
}

TEST_F(AssetScopeTest, RefusesMalformedAndEncodedTricks) {
    AssetScope scope(root_ / "previews");
    scope.admit(root_ / "pics");
    const std::string inside = (root_ / "pics").string();
    for (const std::string& request : {
             std::string(""), std::string("relative.png"),
             std::string("/pics%2Fa.png"),                            // not absolute once decoded
             request_for(inside) + "%2F%2E%2E%2Fother%2Fsecret.png",  // encoded ".."
             request_for(inside) + "%2Fa.png%00.png",                 // NUL byte
             request_for(inside) + "%2Fa%zz.png",                     // malformed escape
             request_for(inside + "/a.png") + "%2F",                  // trailing separator
         }) {
        EXPECT_EQ(scope.decide(request).decision, ScopeDecision::kRefused) << request;
    }
}

TEST_F(AssetScopeTest, PreviewFolderNeedNotExistAtStart) {
    AssetScope scope(root_ / "later/previews");
    EXPECT_NE(decide(scope, root_ / "later/previews/k/p.png"), ScopeDecision::kAllowed);
    write(root_ / "later/previews/k/p.png");
    fs::permissions(root_ / "later", fs::perms::owner_all);
    fs::permissions(root_ / "later/previews", fs::perms::owner_all);
    const ScopeAnswer answer =
        scope.decide(request_for((root_ / "later/previews/k/p.png").string()));
    EXPECT_EQ(answer.decision, ScopeDecision::kAllowed);
    EXPECT_TRUE(answer.from_previews);
}

TEST_F(AssetScopeTest, APlantedOrOpenPreviewFolderAdmitsNothing) {
    // The program's folder replaced by a link to elsewhere: nothing through it is served.
    fs::create_directories(root_ / "planted/elsewhere/previews/k");
    write(root_ / "planted/elsewhere/previews/k/p.png");
    fs::create_directory_symlink(root_ / "planted/elsewhere", root_ / "planted/QuillmoorTexmint");
    AssetScope linked(root_ / "planted/QuillmoorTexmint/previews");
    EXPECT_EQ(decide(linked, root_ / "planted/QuillmoorTexmint/previews/k/p.png"),
              ScopeDecision::kRefused);
    EXPECT_EQ(decide(linked, root_ / "planted/elsewhere/previews/k/p.png"),
              ScopeDecision::kRefused);

    // Open to other users: the same.
    AssetScope open(root_ / "previews");
    fs::permissions(root_ / "previews", fs::perms::all);
    EXPECT_EQ(decide(open, root_ / "previews/1f2e/preview.png"), ScopeDecision::kRefused);
}

TEST_F(AssetScopeTest, OutputsMayBeReadAndTheirFoldersOpened) {
    AssetScope scope(root_ / "previews");
    write(root_ / "out/paint.dds");
    EXPECT_FALSE(scope.may_read(root_ / "out/paint.dds"));
    EXPECT_TRUE(scope.folder_to_open(root_ / "out/paint.dds").empty());
    scope.admit_output(root_ / "out/paint.dds");
    EXPECT_TRUE(scope.may_read(root_ / "out/paint.dds"));
    EXPECT_EQ(scope.folder_to_open(root_ / "out/paint.dds"), fs::canonical(root_ / "out"));
    EXPECT_EQ(scope.folder_to_open(root_ / "out"), fs::canonical(root_ / "out"));
    EXPECT_TRUE(scope.folder_to_open(root_ / "other").empty());
    EXPECT_FALSE(scope.may_read(root_ / "other/secret.png"));

    scope.admit(root_ / "pics");
    EXPECT_TRUE(scope.may_read(root_ / "pics/c.tga"));
    EXPECT_TRUE(scope.may_read(root_ / "alias/c.tga"));
    EXPECT_FALSE(scope.may_read(root_ / "pics/link.png"));  // leads out of the scope
    EXPECT_EQ(scope.folder_to_open(root_ / "pics/deep/d.JpEg"), fs::canonical(root_ / "pics/deep"));
    scope.admit(root_ / "pictures/f.png");  // a dropped file opens its own folder
    EXPECT_EQ(scope.folder_to_open(root_ / "pictures/f.png"), fs::canonical(root_ / "pictures"));
}

TEST(PathWithin, ComparesWholeParts) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"/a/b", "/a/b", true},         {"/a/b/c.png", "/a/b", true}, {"/a/b/c.png", "/a/b/", true},
        {"/a/bc/d.png", "/a/b", false}, {"/a", "/a/b", false},        {"/x/y.png", "/", true},
    };
    for (const auto& [path, root, expected] : cases) {
        EXPECT_EQ(path_is_within(path, root), expected) << path << " in " << root;
    }
}

}  // namespace
}  // namespace texmint::app
