#include "app/window/scheme_response.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/window/assets.h"
#include "platform/system.h"

namespace texmint::app {
namespace {

namespace fs = std::filesystem;

// The headers of a response by name (each name appears once).
std::map<std::string, std::string> headers_of(const SchemeResponse& response) {
    std::map<std::string, std::string> headers;
    for (const auto& [name, value] : response.headers) {
        EXPECT_TRUE(headers.emplace(name, value).second) << "twice: " << name;
    }
    return headers;
}

// "asset://localhost/" and the path as encodeURIComponent writes it.
std::string asset_uri(const fs::path& path) {
    std::string uri = "asset://localhost/";
    for (const unsigned char c : path.string()) {
        if (std::isalnum(c) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
            uri += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            uri += escape;
        }
    }
    return uri;
}

class SchemeResponseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto built = build_context();
        ASSERT_TRUE(built.ok()) << built.error();
        context_ = std::move(built).value();
        root_ = fs::temp_directory_path() /
                ("texmint-schemes-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        context_.security.preview_folder = root_ / "previews";
        // The preview folder is in scope only when it is the user's own and closed to others.
        ASSERT_TRUE(platform::ensure_private_folder(context_.security.preview_folder).ok());
        for (const char* file : {"mods/paint.png", "mods/notes.txt", "previews/1f2e/preview.png"}) {
            fs::create_directories((root_ / file).parent_path());
            std::ofstream(root_ / file) << "x";
        }
    }
    void TearDown() override { fs::remove_all(root_); }

    AppContext context_;
    fs::path root_;
};

TEST_F(SchemeResponseTest, ThePageSchemeServesEmbeddedFilesWithTheirFallbacks) {
    const std::string markup = serve_asset(context_.assets, "/index.html").value().bytes;
    for (const char* uri :
         {"texmint://app/", "texmint://app/index.html", "texmint://app/no/such?x=1#y"}) {
        const SchemeResponse response = answer_page_request(context_, uri);
        EXPECT_EQ(response.status, 200) << uri;
        EXPECT_EQ(response.bytes, markup) << uri;
        EXPECT_TRUE(response.file.empty());
        const auto headers = headers_of(response);
        EXPECT_EQ(headers.at("Content-Type"), "text/html");
        EXPECT_EQ(headers.at("Access-Control-Allow-Origin"), "texmint://app");
        EXPECT_EQ(headers.at("Cache-Control"), "no-store");
    }
    for (const char* uri : {"texmint://other/index.html", "texmint://app/%zz", "asset://app/"}) {
        const SchemeResponse response = answer_page_request(context_, uri);
        EXPECT_EQ(response.status, 404) << uri;
        EXPECT_EQ(response.bytes, "Not Found");
        EXPECT_EQ(headers_of(response).at("Cache-Control"), "no-store");
    }
}

TEST_F(SchemeResponseTest, TheAssetSchemeStreamsFilesInScopeAndCachesOnlyRenderings) {
    AssetScope scope(context_.security.preview_folder);
    scope.admit(root_ / "mods");
    struct Case {
        fs::path path;
        int status;
        const char* caching;
    };
    const Case cases[] = {
        {root_ / "mods/paint.png", 200, "no-store"},
        {root_ / "previews/1f2e/preview.png", 200, "max-age=31536000, immutable"},
        {root_ / "mods/gone.png", 404, "no-store"},
        {root_ / "mods/notes.txt", 403, "no-store"},
        {root_ / "elsewhere.png", 403, "no-store"},
    };
    for (const Case& c : cases) {
        const SchemeResponse response = answer_asset_request(context_, scope, asset_uri(c.path));
        EXPECT_EQ(response.status, c.status) << c.path;
        const auto headers = headers_of(response);
        EXPECT_EQ(headers.at("Cache-Control"), c.caching) << c.path;
        EXPECT_EQ(headers.at("Access-Control-Allow-Origin"), "texmint://app") << c.path;
        if (c.status == 200) {
            EXPECT_EQ(fs::canonical(response.file), fs::canonical(c.path));
            EXPECT_EQ(headers.at("Content-Type"), "image/png");
        } else {
            EXPECT_TRUE(response.file.empty());
            EXPECT_EQ(response.bytes, response.reason);
        }
    }
    EXPECT_EQ(answer_asset_request(context_, scope, "asset://elsewhere/x.png").status, 403);
}

TEST(RequestPath, KeepsTheEncodedPathAndDropsQueryAndFragment) {
    EXPECT_EQ(request_path("texmint://app/js/a.js?v=2#top", "texmint://app/"), "/js/a.js");
    EXPECT_EQ(request_path("asset://localhost/%2Fa%3F.png", "asset://localhost/"), "/%2Fa%3F.png");
    EXPECT_EQ(request_path("texmint://app/", "texmint://app/"), "/");
    EXPECT_EQ(request_path("texmint://apple/", "texmint://app/"), std::nullopt);
}

}  // namespace
}  // namespace texmint::app
