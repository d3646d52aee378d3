#include "app/window/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/window/percent.h"

namespace texmint::app {
namespace {

std::vector<unsigned char> compress(const std::string& text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    std::vector<unsigned char> out(size);
    EXPECT_TRUE(BrotliEncoderCompress(
        BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
        reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

std::string random_bytes(std::size_t count) {
    std::mt19937 random(7);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

TEST(BrotliRoundTrip, GivesBackTheOriginalBytes) {
    for (const std::string& original :
         {std::string(), std::string("<!doctype html><title>x</title>"), std::string(200000, 'a'),
          random_bytes(70000)}) {
        const auto packed = compress(original);
        const auto unpacked = decompress_asset(packed, original.size());
        ASSERT_TRUE(unpacked.ok()) << unpacked.error();
        EXPECT_EQ(*unpacked, original);
    }
}

TEST(BrotliRoundTrip, RefusesDamagedDataAndWrongSizes) {
    const std::string original = random_bytes(5000);
    auto packed = compress(original);
    EXPECT_FALSE(decompress_asset(packed, original.size() - 1).ok());
    EXPECT_FALSE(decompress_asset(packed, original.size() + 1).ok());
    EXPECT_FALSE(
        decompress_asset(std::span(packed).first(packed.size() / 2), original.size()).ok());
    packed[packed.size() / 2] ^= 0x5a;
    const auto damaged = decompress_asset(packed, original.size());
    EXPECT_TRUE(!damaged.ok() || *damaged != original);
}

// A small table like the generated one, sorted by key.
class AssetLookup : public ::testing::Test {
  protected:
    void add(std::string key) {
        const std::string body = "body of " + key;
        blobs_.push_back(compress(body));
        keys_.push_back(std::move(key));
        sizes_.push_back(body.size());
    }
    std::vector<EmbeddedAsset> table() {
        std::vector<EmbeddedAsset> entries;
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            entries.push_back({keys_[i], blobs_[i].data(), blobs_[i].size(), sizes_[i]});
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.key < b.key; });
        return entries;
    }
    std::vector<std::string> keys_;
    std::vector<std::vector<unsigned char>> blobs_;
    std::vector<std::size_t> sizes_;
};

TEST_F(AssetLookup, AppliesTheFallbacksInOrder) {
    for (const char* key : {"/index.html", "/about.html", "/about/index.html", "/docs/index.html",
                            "/js/main.js", "/shell/core.js"}) {
        add(key);
    }
    const auto entries = table();
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/js/main.js", "/js/main.js"},
        {"/js/main.js/", "/js/main.js"},
        {"/about", "/about.html"},  // ".html" comes before "/index.html"
        {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"},
        {"/missing", "/index.html"},
        {"/js/missing.js", "/index.html"},
        {"/JS/MAIN.JS", "/index.html"},  // keys are exact
        {"/../index.html", "/index.html"},
    };
    for (const auto& [request, expected] : cases) {
        const EmbeddedAsset* found = find_asset(entries, request);
        ASSERT_NE(found, nullptr) << request;
        EXPECT_EQ(found->key, expected) << request;
    }
}

TEST_F(AssetLookup, ServesDecompressedBytesWithTheirType) {
    add("/index.html");
    add("/styles.css");
    const auto entries = table();
    const auto css = serve_asset(entries, "/styles.css");
    ASSERT_TRUE(css.ok());
    EXPECT_EQ(css->bytes, "body of /styles.css");
    EXPECT_EQ(css->content_type, "text/css");
    const auto page = serve_asset(entries, "/nowhere");
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page->key, "/index.html");
    EXPECT_EQ(page->content_type, "text/html");
}

TEST_F(AssetLookup, WithoutMarkupNothingIsServed) {
    add("/js/main.js");
    const auto entries = table();
    EXPECT_EQ(find_asset(entries, "/"), nullptr);
    EXPECT_EQ(find_asset(entries, "/nowhere"), nullptr);
    EXPECT_FALSE(serve_asset(entries, "/").ok());
    EXPECT_TRUE(serve_asset(entries, "/js/main.js").ok());
}

TEST(ContentTypes, FollowTheExtensionInAnyCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/INDEX.HTML", "text/html"},
        {"/js/main.js", "text/javascript"},
        {"/styles.css", "text/css"},
        {"/data.json", "application/json"},
        {"/icon.svg", "image/svg+xml"},
        {"/a.png", "image/png"},
        {"/a.JPeG", "image/jpeg"},
        {"/a.bmp", "image/bmp"},
        {"/README", "application/octet-stream"},
        {"/v1.2/README", "application/octet-stream"},
        {"/archive.tar.gz", "application/octet-stream"},
    };
    for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

TEST(EmbeddedPage, EveryFileDecompressesAndTheMarkupIsServedForSlash) {
    const auto table = embedded_assets();
    ASSERT_FALSE(table.empty());
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                               [](const auto& a, const auto& b) { return a.key < b.key; }));
    for (const EmbeddedAsset& entry : table) {
        EXPECT_TRUE(entry.key.starts_with("/")) << entry.key;
        EXPECT_FALSE(entry.key.starts_with("/node_modules")) << entry.key;
        EXPECT_TRUE(decompress_asset({entry.data, entry.size}, entry.original_size).ok())
            << entry.key;
    }
    const auto page = serve_asset(table, "/");
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page->key, "/index.html");
    EXPECT_NE(page->bytes.find("<html"), std::string::npos);
}

TEST(PercentDecoding, DecodesEscapesAndRefusesMalformedOnes) {
    const std::pair<const char*, const char*> good[] = {
        {"plain", "plain"}, {"%2Fhome%2Fa%20b.png", "/home/a b.png"},
        {"%2fx%2F", "/x/"}, {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
        {"100%25", "100%"}, {"", ""},
    };
    for (const auto& [text, expected] : good) {
        const auto decoded = percent_decode(text);
        ASSERT_TRUE(decoded.has_value()) << text;
        EXPECT_EQ(*decoded, expected) << text;
    }
    for (const char* bad : {"%", "%4", "a%zz", "%G0", "%00", "x%2"}) {
        EXPECT_FALSE(percent_decode(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace texmint::app
