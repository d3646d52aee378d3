#include "app/window/webview_wiring.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>

namespace texmint::app {
namespace {

using nlohmann::json;

// A window system whose background work and main-loop tasks wait until the test runs
// them, so that the test sees on which loop an answer is posted.
class QueueShell : public Shell {
  public:
    void run_in_background(std::function<void()> work) override { background.push_back(work); }
    void post_to_main(std::function<void()> task) override { main.push_back(task); }
    void choose(const ChooserRequest&,
                std::function<void(std::vector<std::filesystem::path>)> done) override {
        done({});
    }
    void show_message(const std::string&, const std::string&, std::function<void()> done) override {
        done();
    }
    void confirm(const ConfirmRequest&, std::function<void(bool)> done) override { done(false); }
    WindowState window_state() const override { return {}; }
    void toggle_maximize() override {}
    Status open_folder(const std::filesystem::path&) override { return Done{}; }
    void emit(std::string_view, const json&) override {}

    static void drain(std::deque<std::function<void()>>& queue) {
        while (!queue.empty()) {
            auto task = std::move(queue.front());
            queue.pop_front();
            task();
        }
    }

    std::deque<std::function<void()>> background, main;
};

class PageChannelTest : public ::testing::Test {
  protected:
    PageChannelTest()
        : context_(build_context().value()),
          scope_(std::filesystem::temp_directory_path() / "texmint-wiring-previews"),
          bridge_(shell_, scope_, context_),
          channel_(context_, bridge_,
                   [this](std::string text) { posted_.push_back(json::parse(text)); }) {}

    // The answer the page received for call `id`, decoded.
    json answer_to(std::int64_t id) const {
        for (const json& message : posted_) {
            if (message.contains("id") && message["id"] == id) {
                return json::parse(message["answer"].get<std::string>());
            }
        }
        return nullptr;
    }

    AppContext context_;
    QueueShell shell_;
    AssetScope scope_;
    Bridge bridge_;
    std::vector<json> posted_;
    PageChannel channel_;
};

TEST_F(PageChannelTest, CallsFromThePageAreAnsweredWithTheirId) {
    channel_.receive("texmint://app/index.html",
                     R"({"id":7,"cmd":"scan_paths","args":{"paths":[]}})");
    QueueShell::drain(shell_.background);
    QueueShell::drain(shell_.main);
    EXPECT_EQ(answer_to(7), json::parse(R"({"ok":[]})"));
    channel_.receive("texmint://app/", R"({"id":8,"cmd":"window|close","args":{}})");
    ASSERT_TRUE(answer_to(8).contains("error"));
    EXPECT_NE(answer_to(8)["error"].get<std::string>().find("window|close"), std::string::npos);
}

TEST_F(PageChannelTest, BackgroundAnswersArePostedOnlyFromTheMainLoop) {
    channel_.receive(
        "texmint://app/",
        R"({"id":1,"cmd":"convert_textures","args":{"files":[],"options":{"outputMode":"same","existingMode":"skip"}}})");
    QueueShell::drain(shell_.background);
    EXPECT_TRUE(posted_.empty()) << "answered off the main loop";
    QueueShell::drain(shell_.main);
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_TRUE(answer_to(1).is_object()) << "no answer to call 1";
}

TEST_F(PageChannelTest, OtherDocumentsAreRefusedAndNonCallsIgnored) {
    channel_.receive("https://example.com/",
                     R"({"id":3,"cmd":"scan_paths","args":{"paths":["/"]}})");
    EXPECT_EQ(answer_to(3), json::parse(R"({"error":"This page may not call the program."})"));
    for (const char* text :
         {"not json", "[1]", R"({"cmd":"scan_paths"})", R"({"id":"4","cmd":"x"})"}) {
        channel_.receive("texmint://app/", text);
    }
    EXPECT_EQ(posted_.size(), 1u);
}

TEST_F(PageChannelTest, EventsAreMessagesNamingTheEvent) {
    channel_.emit("drag-drop", {{"paths", {"C:\\mods"}}, {"position", {{"x", 3}, {"y", 4}}}});
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(
        posted_[0],
        json::parse(
            R"({"event":"drag-drop","payload":{"paths":["C:\\mods"],"position":{"x":3,"y":4}}})"));
}

TEST(WebViewWiring, OnlyThePageMayBeShown) {
    const SecuritySettings security;
    EXPECT_TRUE(may_navigate("texmint://app/index.html", security));
    for (const char* uri : {"texmint://apple/", "https://example.com/", "file:///C:/a.png",
                            "asset://localhost/%2Fa.png", "about:blank", "texmint://app"}) {
        EXPECT_FALSE(may_navigate(uri, security)) << uri;
    }
}

TEST(WebViewWiring, RequestsGoToTheSchemeTheyName) {
    const AppContext context = build_context().value();
    const AssetScope scope(std::filesystem::temp_directory_path() / "texmint-wiring-previews");
    EXPECT_EQ(answer_request(context, scope, "texmint://app/").status, 200);
    EXPECT_EQ(answer_request(context, scope, "asset://localhost/%2Fetc%2Fpasswd.png").status, 403);
}

}  // namespace
}  // namespace texmint::app
