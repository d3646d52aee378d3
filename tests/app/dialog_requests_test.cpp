#include "app/window/dialog_requests.h"

#include <gtest/gtest.h>

namespace texmint::app {
namespace {

using nlohmann::json;

TEST(CaseInsensitiveGlob, MatchesEveryLetterCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"png", "*.[pP][nN][gG]"},  {"JPEG", "*.[jJ][pP][eE][gG]"},
        {".tga", "*.[tT][gG][aA]"}, {"7z", "*.7[zZ]"},
        {"a*", "*.[aA][*]"},
    };
    for (const auto& [extension, glob] : cases) {
        EXPECT_EQ(case_insensitive_glob(extension), glob) << extension;
    }
}

TEST(OpenRequest, ReadsThePagesChooserArguments) {
    const auto request = read_open_request(json::parse(R"({
        "multiple": true, "directory": false, "recursive": true, "title": "Choose textures",
        "filters": [{"name": "Textures", "extensions": ["png", "jpg", "jpeg", "tga", "bmp", "dds"]}],
        "unknown": 1})"));
    ASSERT_TRUE(request.ok()) << request.error();
    EXPECT_TRUE(request->multiple);
    EXPECT_FALSE(request->directory);
    EXPECT_EQ(request->title, "Choose textures");
    ASSERT_EQ(request->filters.size(), 1u);
    EXPECT_EQ(request->filters[0].name, "Textures");
    EXPECT_EQ(request->filters[0].extensions.size(), 6u);

    const auto folder = read_open_request(json::parse(R"({"directory": true})"));
    ASSERT_TRUE(folder.ok());
    EXPECT_TRUE(folder->directory);
    EXPECT_FALSE(folder->multiple);
    EXPECT_TRUE(read_open_request(json::object()).ok());
}

TEST(OpenRequest, WrongTypesFailNamingOperationAndKey) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"title": 3})", "\"title\""},
        {R"({"multiple": "yes"})", "\"multiple\""},
        {R"({"filters": {}})", "\"filters\""},
        {R"({"filters": [{"name": "T", "extensions": "png"}]})", "\"filters\""},
        {R"({"filters": [{"name": "T", "extensions": [1]}]})", "\"filters\""},
    };
    for (const auto& [args, key] : cases) {
        const auto request = read_open_request(json::parse(args));
        ASSERT_FALSE(request.ok()) << args;
        EXPECT_NE(request.error().find(key), std::string::npos) << request.error();
        EXPECT_NE(request.error().find("dialog|open"), std::string::npos) << request.error();
    }
}

TEST(SaveAndMessageRequests, ReadTheirTexts) {
    const auto save =
        read_save_request(json::parse(R"({"title": "Save", "defaultPath": "/tmp/a.dds"})"));
    ASSERT_TRUE(save.ok());
    EXPECT_EQ(save->kind, ChooserRequest::Kind::kSave);
    EXPECT_EQ(save->default_path, "/tmp/a.dds");
    const auto message = read_message_request(json::parse(R"({"title": "T", "message": "M"})"));
    ASSERT_TRUE(message.ok());
    EXPECT_EQ(message->message, "M");
    EXPECT_FALSE(read_message_request(json::parse(R"({"message": false})")).ok());
}

}  // namespace
}  // namespace texmint::app
