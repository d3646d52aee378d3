#include "app/window/bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/window/call_limits.h"
#include "commands/dispatcher.h"
#include "support/files.h"
#include "support/images.h"

namespace texmint::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A window system in the test's hands: background work and main-loop tasks wait in
// queues until the test runs them, and choosers answer with what the test decides.
class TestShell : public Shell {
  public:
    void run_in_background(std::function<void()> work) override {
        background.push_back(std::move(work));
    }
    void post_to_main(std::function<void()> task) override {
        main.push_back(std::move(task));
        if (on_post) on_post();
    }
    void choose(const ChooserRequest& request,
                std::function<void(std::vector<fs::path>)> done) override {
        last_request = request;
        done(chooser_answer);
    }
    void show_message(const std::string& title, const std::string& message,
                      std::function<void()> done) override {
        messages.push_back(title + ": " + message);
        done();
    }
    void confirm(const ConfirmRequest& request, std::function<void(bool)> done) override {
        questions.push_back(request);
        done(confirm_answer);
    }
    WindowState window_state() const override {
        WindowState state;
        state.inner_width = 1440;
        state.inner_height = 900;
        state.maximized = maximized;
        return state;
    }
    void toggle_maximize() override { maximized = !maximized; }
    Status open_folder(const fs::path& folder) override {
        opened.push_back(folder);
        return Done{};
    }
    void emit(std::string_view event, const json& payload) override {
        events.emplace_back(std::string(event), payload);
    }

    static void drain(std::deque<std::function<void()>>& queue) {
        while (!queue.empty()) {
            auto task = std::move(queue.front());
            queue.pop_front();
            task();
        }
    }

    std::function<void()> on_post;  // called as a task is posted, on the posting thread
    std::deque<std::function<void()>> background;
    std::deque<std::function<void()>> main;
    std::vector<fs::path> chooser_answer;
    std::optional<ChooserRequest> last_request;
    std::vector<std::string> messages;
    std::vector<ConfirmRequest> questions;
    bool confirm_answer = false;
    bool maximized = false;
    std::vector<fs::path> opened;
    std::vector<std::pair<std::string, json>> events;
};

// What the page received for one call.
struct Received {
    int answers = 0;
    std::optional<Answer> answer;
};

json value_of(const Received& received) {
    return json::parse(received.answer->value().text);
}

class BridgeTest : public ::testing::Test {
  protected:
    BridgeTest() : scope_(fs::temp_directory_path() / "texmint-bridge-previews") {
        auto context = build_context();
        EXPECT_TRUE(context.ok());
        context_ = std::move(context).value();
    }

    std::shared_ptr<Received> call(const std::string& message) {
        auto received = std::make_shared<Received>();
        bridge_.handle(message, [received](Answer answer) {
            ++received->answers;
            received->answer = std::move(answer);
        });
        return received;
    }
    static std::string call_text(const std::string& cmd, const json& args) {
        return json{{"cmd", cmd}, {"args", args}}.dump();
    }

    TestShell shell_;
    AssetScope scope_;
    AppContext context_;
    Bridge bridge_{shell_, scope_, context_};
};

// A walk can take long: it runs in the background and answers on the main loop.
TEST_F(BridgeTest, ScanPathsRunsInTheBackground) {
    const auto received = call(call_text("scan_paths", {{"paths", json::array()}}));
    EXPECT_EQ(received->answers, 0);
    ASSERT_EQ(shell_.background.size(), 1u);
    TestShell::drain(shell_.background);
    EXPECT_EQ(received->answers, 0);
    TestShell::drain(shell_.main);
    EXPECT_EQ(received->answers, 1);
    ASSERT_TRUE(received->answer->ok());
    EXPECT_EQ(value_of(*received), json::array());

    const auto bad = call(call_text("scan_paths", {{"paths", json::array({1})}}));
    TestShell::drain(shell_.background);
    TestShell::drain(shell_.main);
    EXPECT_EQ(bad->answers, 1);
    EXPECT_FALSE(bad->answer->ok());
}

// A walk tells how far it has got, and stops when cancelled.
TEST_F(BridgeTest, AWalkReportsItsProgressAndStopsWhenCancelled) {
    testing::TempFolder temp;
    for (int i = 0; i < 300; ++i) {
        testing::write_file(temp / ("many/f" + std::to_string(i) + ".txt"), "x");
    }
    testing::write_file(temp / "many/paint.bmp", testing::bmp_opaque(4, 4));
    scope_.admit(temp / "many");
    // The first progress posted from the walk cancels it, before the walk goes on.
    std::optional<bool> cancel_answer;
    shell_.on_post = [&] {
        if (cancel_answer) return;
        shell_.on_post = nullptr;
        const auto cancelled = call(call_text("cancel_scan", json::object()));
        cancel_answer = value_of(*cancelled).get<bool>();
    };
    const auto received =
        call(call_text("scan_paths", {{"paths", {(temp / "many").string()}}, {"detail", true}}));
    TestShell::drain(shell_.background);
    TestShell::drain(shell_.main);
    ASSERT_EQ(cancel_answer, std::optional<bool>(true));
    ASSERT_EQ(received->answers, 1);
    const json answer = value_of(*received);
    EXPECT_EQ(answer["cancelled"], true);
    EXPECT_EQ(answer["textures"], json::array());
    ASSERT_FALSE(shell_.events.empty());
    EXPECT_EQ(shell_.events[0].first, "scan-progress");
    EXPECT_GT(shell_.events[0].second["files"].get<int>(), 0);
    // With nothing walking, there is nothing to cancel.
    EXPECT_EQ(value_of(*call(call_text("cancel_scan", json::object()))), false);
}

// The top of a disk, the home folder and the system's folders are walked only when the user
// says so.
TEST_F(BridgeTest, AWholeDiskIsWalkedOnlyOnceTheUserSaysSo) {
    testing::TempFolder temp;
    testing::write_file(temp / "home/mods/paint.bmp", testing::bmp_opaque(4, 4));
    Bridge bridge{shell_, scope_, context_, platform::SystemFolders{{temp / "home"}, {}}};
    scope_.admit(temp / "home");
    const auto scan = [&](const fs::path& path, bool detail) {
        auto received = std::make_shared<Received>();
        bridge.handle(call_text("scan_paths", {{"paths", {path.string()}}, {"detail", detail}}),
                      [received](Answer answer) {
                          ++received->answers;
                          received->answer = std::move(answer);
                      });
        TestShell::drain(shell_.background);
        TestShell::drain(shell_.main);
        return received;
    };
    const auto declined = scan(temp / "home", false);
    ASSERT_EQ(shell_.questions.size(), 1u);
    EXPECT_NE(shell_.questions[0].message.find("home folder"), std::string::npos);
    EXPECT_NE(shell_.questions[0].message.find((temp / "home").string()), std::string::npos);
    ASSERT_EQ(declined->answers, 1);
    EXPECT_EQ(value_of(*declined), json::array());
    const auto declined_detail = scan(temp / "home", true);
    EXPECT_EQ(value_of(*declined_detail)["cancelled"], true);

    shell_.confirm_answer = true;
    const auto accepted = scan(temp / "home", false);
    ASSERT_TRUE(accepted->answer->ok());
    EXPECT_EQ(value_of(*accepted).size(), 1u);
    // A folder below it is walked without a question.
    const std::size_t asked = shell_.questions.size();
    shell_.confirm_answer = false;
    const auto below = scan(temp / "home/mods", false);
    EXPECT_EQ(shell_.questions.size(), asked);
    EXPECT_EQ(value_of(*below).size(), 1u);
}

TEST_F(BridgeTest, BackgroundCommandsAnswerOnTheMainLoopOnce) {
    const json options{{"outputMode", "same"}, {"existingMode", "rename"}};
    const auto received =
        call(call_text("convert_textures", {{"files", json::array()}, {"options", options}}));
    EXPECT_EQ(received->answers, 0);
    ASSERT_EQ(shell_.background.size(), 1u);
    TestShell::drain(shell_.background);
    EXPECT_EQ(received->answers, 0);  // not from the worker itself
    ASSERT_EQ(shell_.main.size(), 1u);
    TestShell::drain(shell_.main);
    EXPECT_EQ(received->answers, 1);
    // The engine beside this test program answers an empty batch; without it, its absence.
    if (received->answer->ok()) {
        EXPECT_EQ(value_of(*received)["message"], "0 converted \u00b7 0 skipped \u00b7 0 failed");
    } else {
        EXPECT_NE(received->answer->error().find("DDS engine missing"), std::string::npos);
    }
}

TEST_F(BridgeTest, RenderingsAreOnlyMadeOfFilesInTheScope) {
    for (const char* command : {"generate_preview", "generate_thumbnail"}) {
        const auto outside = call(call_text(command, {{"path", "/etc/passwd"}}));
        EXPECT_EQ(outside->answers, 1) << command;
        ASSERT_FALSE(outside->answer->ok());
        EXPECT_EQ(outside->answer->error(), "Texture file was not found.");
        EXPECT_TRUE(shell_.background.empty()) << command;
    }
    const auto malformed = call(call_text("generate_preview", {{"path", 7}}));
    TestShell::drain(shell_.background);
    TestShell::drain(shell_.main);
    ASSERT_FALSE(malformed->answer->ok());
    EXPECT_NE(malformed->answer->error().find("path"), std::string::npos);
}

TEST_F(BridgeTest, InspectionReadsOnlyFilesInTheScope) {
    const fs::path folder =
        fs::temp_directory_path() / ("texmint-bridge-inspect-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const fs::path inside =
        testing::write_file(folder / "glass.tga", testing::tga_with_alpha(4, 4));
    const fs::path outside =
        testing::write_file(folder.string() + "-outside.tga", testing::tga_with_alpha(4, 4));
    scope_.admit(folder);
    const auto received = call(call_text(
        "inspect_textures", {{"paths", {outside.string(), inside.string(), outside.string()}}}));
    TestShell::drain(shell_.background);
    TestShell::drain(shell_.main);
    ASSERT_EQ(received->answers, 1);
    ASSERT_TRUE(received->answer->ok()) << received->answer->error();
    EXPECT_EQ(
        received->answer->value().text,
        "[{\"path\":\"" + outside.string() +
            "\",\"width\":null,\"height\":null,\"hasAlpha\":null,\"mips\":null,\"problem\":null},"
            "{\"path\":\"" +
            inside.string() +
            "\",\"width\":4,\"height\":4,\"hasAlpha\":true,\"mips\":null,\"problem\":null},"
            "{\"path\":\"" +
            outside.string() +
            "\",\"width\":null,\"height\":null,\"hasAlpha\":null,\"mips\":null,"
            "\"problem\":null}]");
    fs::remove_all(folder);
    fs::remove(outside);
}

TEST_F(BridgeTest, AConversionReportsEachTextureAndAdmitsItsResults) {
    const fs::path folder =
        fs::temp_directory_path() / ("texmint-bridge-convert-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const fs::path source = testing::write_file(folder / "paint.bmp", testing::bmp_opaque(8, 8));
    scope_.admit(folder);
    const json file{{"path", source.string()},  {"type", "diffuse"}, {"hasAlpha", false},
                    {"resolution", "original"}, {"customWidth", 0},  {"customHeight", 0},
                    {"compression", "auto"}};
    const json options{{"outputMode", "same"}, {"existingMode", "rename"}};
    const auto received =
        call(call_text("convert_textures", {{"files", json::array({file})}, {"options", options}}));
    TestShell::drain(shell_.background);
    TestShell::drain(shell_.main);
    ASSERT_EQ(received->answers, 1);
    ASSERT_TRUE(received->answer->ok()) << received->answer->error();
    const json report = value_of(*received);
    ASSERT_EQ(report["converted"], json::array({source.string()})) << report.dump();
    EXPECT_EQ(report["failures"], json::array());
    EXPECT_EQ(report["cancelled"], json::array());
    const std::string output = (folder / "paint.dds").string();

    ASSERT_EQ(shell_.events.size(), 1u);
    EXPECT_EQ(shell_.events[0].first, "convert-progress");
    const json& event = shell_.events[0].second;
    EXPECT_EQ(event["done"], 1);
    EXPECT_EQ(event["total"], 1);
    EXPECT_EQ(event["path"], source.string());
    EXPECT_EQ(event["verdict"], "converted");
    EXPECT_EQ(event["output"], output);
    EXPECT_TRUE(event["reason"].is_null());
    // The result may now be rendered, and its folder opened.
    EXPECT_TRUE(scope_.may_read(output));
    fs::remove_all(folder);
}

// Dictionaries: read and fitted only in the scope, fitted folders only beside them or where
// the user chose; a fit tells its stages and its result may then be read.
TEST_F(BridgeTest, DictionariesAreReadAndFittedOnlyInTheScope) {
    const fs::path folder =
        fs::temp_directory_path() / ("texmint-bridge-ytd-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "stream");
    const fs::path car = folder / "stream/car.ytd";
    fs::copy_file(
        fs::path(TEXMINT_YTD_SAMPLES) / "25danijelmesec03_FiveM-Car-Pack-1_stradale18.ytd", car);
    const fs::path outside = folder.string() + "-outside.ytd";
    fs::copy_file(car, outside, fs::copy_options::overwrite_existing);
    scope_.admit(folder / "stream");

    const auto read =
        call(call_text("read_dictionaries", {{"paths", {outside.string(), car.string()}}}));
    TestShell::drain(shell_.background);
    TestShell::drain(shell_.main);
    ASSERT_TRUE(read->answer->ok()) << read->answer->error();
    const json records = value_of(*read);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["error"], "Texture file was not found.");
    EXPECT_TRUE(records[0]["textures"].is_null());
    EXPECT_EQ(records[1]["textures"].size(), 62u);

    const auto refused =
        call(call_text("fit_dictionary", {{"path", outside.string()}, {"output", "fitted"}}));
    ASSERT_FALSE(refused->answer->ok());
    EXPECT_EQ(refused->answer->error(), "Texture file was not found.");
    const auto elsewhere = call(call_text(
        "fit_dictionary",
        {{"path", car.string()}, {"output", "custom"}, {"customOutputDir", "/tmp/elsewhere"}}));
    ASSERT_FALSE(elsewhere->answer->ok());
    EXPECT_NE(elsewhere->answer->error().find("/tmp/elsewhere"), std::string::npos);
    EXPECT_TRUE(shell_.background.empty());

    const auto fitted =
        call(call_text("fit_dictionary", {{"path", car.string()}, {"output", "fitted"}}));
    TestShell::drain(shell_.background);
    TestShell::drain(shell_.main);
    ASSERT_TRUE(fitted->answer->ok()) << fitted->answer->error();
    const std::string output = (folder / "stream/Fitted/car.ytd").string();
    EXPECT_EQ(value_of(*fitted)["output"], output);
    std::vector<std::string> stages;
    for (const auto& [name, payload] : shell_.events) {
        EXPECT_EQ(name, "fit-progress");
        stages.push_back(payload["stage"]);
    }
    EXPECT_EQ(stages, (std::vector<std::string>{"reading", "shrinking", "writing"}));
    EXPECT_TRUE(scope_.may_read(output));
    fs::remove_all(folder);
    fs::remove(outside);
}

// The page converts only what the user gave it, and writes only where the user chose.
TEST_F(BridgeTest, AConversionTouchesNothingTheUserDidNotGive) {
    testing::TempFolder temp;
    const fs::path given = testing::write_file(temp / "given/paint.bmp", testing::bmp_opaque(8, 8));
    const fs::path other =
        testing::write_file(temp / "other/secret.bmp", testing::bmp_opaque(8, 8));
    fs::create_directories(temp / "out");
    scope_.admit(given);
    const auto file = [](const fs::path& path) {
        return json{{"path", path.string()}, {"type", "diffuse"}, {"resolution", "original"},
                    {"customWidth", 0},      {"customHeight", 0}, {"compression", "auto"}};
    };
    const auto convert = [&](const json& files, const json& options) {
        return call(call_text("convert_textures", {{"files", files}, {"options", options}}));
    };
    const json beside{{"outputMode", "dds-folder"}, {"existingMode", "replace"}};
    const json custom{{"outputMode", "custom"},
                      {"existingMode", "replace"},
                      {"customOutputDir", (temp / "out").string()}};

    const auto outside = convert(json::array({file(given), file(other)}), beside);
    ASSERT_FALSE(outside->answer->ok());
    EXPECT_NE(outside->answer->error().find(other.string()), std::string::npos);
    const auto unchosen = convert(json::array({file(given)}), custom);
    ASSERT_FALSE(unchosen->answer->ok());
    EXPECT_NE(unchosen->answer->error().find((temp / "out").string()), std::string::npos);
    EXPECT_TRUE(shell_.background.empty());
    EXPECT_FALSE(fs::exists(temp / "other/DDS Output"));
    EXPECT_FALSE(fs::exists(temp / "given/DDS Output"));

    // Chosen in a folder chooser, the folder takes the results.
    shell_.chooser_answer = {temp / "out"};
    call(call_text("dialog|open", {{"directory", true}}));
    const auto chosen = convert(json::array({file(given)}), custom);
    EXPECT_EQ(chosen->answers, 0);
    EXPECT_EQ(shell_.background.size(), 1u);
}

// Once the window closes, work still queued does not start, and what starts is cancelled.
TEST_F(BridgeTest, NothingStartsOnceTheWindowHasClosed) {
    testing::TempFolder temp;
    const fs::path tile = testing::write_file(temp / "tile.bmp", testing::bmp_opaque(8, 8));
    scope_.admit(temp.path());
    const auto queued = call(call_text("generate_thumbnail", {{"path", tile.string()}}));
    ASSERT_EQ(shell_.background.size(), 1u);
    bridge_.shut_down(std::chrono::milliseconds(100));
    TestShell::drain(shell_.background);
    TestShell::drain(shell_.main);
    EXPECT_EQ(queued->answers, 0);  // nobody is there to take it
    commands::Conversions renderings;
    renderings.close();
    const commands::Conversions::Running late(renderings);
    EXPECT_TRUE(late.cancel().cancelled());
}

TEST_F(BridgeTest, CancelWithNothingRunningAnswersFalse) {
    const auto received = call(call_text("cancel_conversion", json::object()));
    EXPECT_EQ(received->answers, 1);
    EXPECT_EQ(value_of(*received), false);
}

TEST_F(BridgeTest, FoldersOpenOnlyInsideTheScope) {
    const fs::path folder = fs::temp_directory_path() / "texmint-bridge-open";
    fs::create_directories(folder / "sub");
    const auto refused = call(call_text("shell|open_folder", {{"path", folder.string()}}));
    ASSERT_FALSE(refused->answer->ok());
    EXPECT_TRUE(shell_.opened.empty());
    scope_.admit(folder);
    const auto opened = call(call_text("shell|open_folder", {{"path", (folder / "sub").string()}}));
    ASSERT_TRUE(opened->answer->ok()) << opened->answer->error();
    EXPECT_EQ(shell_.opened, std::vector<fs::path>{fs::canonical(folder / "sub")});
    fs::remove_all(folder);
}

TEST_F(BridgeTest, UnknownAndMalformedCallsFailOnce) {
    const std::pair<std::string, std::string> cases[] = {
        {call_text("frobnicate", json::object()), "frobnicate"},
        {call_text("Scan_Paths", {{"paths", json::array()}}), "Scan_Paths"},
        {call_text("scan_paths", json::array()), "scan_paths"},
        {"not json", ""},
        {R"({"args": {}})", ""},
        {R"({"cmd": 7})", ""},
    };
    for (const auto& [message, named] : cases) {
        const auto received = call(message);
        EXPECT_EQ(received->answers, 1) << message;
        ASSERT_FALSE(received->answer->ok()) << message;
        EXPECT_NE(received->answer->error().find(named), std::string::npos)
            << received->answer->error();
    }
    EXPECT_TRUE(shell_.background.empty());
}

// Whatever text a page sends, the window answers it once and stays up.
TEST_F(BridgeTest, HostileMessagesAreAnsweredWithAnError) {
    const auto nested = [](std::size_t depth) {
        return R"({"cmd":"scan_paths","args":{"paths":)" + std::string(depth, '[') +
               std::string(depth, ']') + "}}";
    };
    const std::string huge =
        R"({"cmd":"scan_paths","args":{"paths":[")" + std::string(kMaxCallBytes, 'a') + R"("]}})";
    const std::pair<std::string, std::string> refused[] = {
        {nested(150'000), "nested deeper"},
        {nested(kMaxCallDepth), "nested deeper"},  // with the call's own two levels
        {huge, "larger than"},
        {R"({"cmd":"scan_paths","args":{"paths":[)", "cannot read"},
        {"{\"cmd\":\"scan_paths\",\"args\":{\"paths\":[\"/a\xff\xfe\"]}}", "cannot read"},
        {R"({"cmd":"scan_paths","args":{"paths":["\ud800"]}})", "cannot read"},
        {std::string("{\"cmd\":\"scan_\0paths\"}", 19), "cannot read"},
        {"", "cannot read"},
    };
    for (const auto& [message, words] : refused) {
        const auto received = call(message);
        EXPECT_EQ(received->answers, 1) << message.substr(0, 80);
        ASSERT_FALSE(received->answer->ok()) << message.substr(0, 80);
        EXPECT_NE(received->answer->error().find(words), std::string::npos)
            << received->answer->error();
    }
    // Brackets inside strings are text, and the nesting allowed is enough for any call.
    const auto bracketed = call(R"({"cmd":"scan_paths","args":{"paths":[],"note":"[[[[{{{{"}})");
    TestShell::drain(shell_.background);
    TestShell::drain(shell_.main);
    ASSERT_TRUE(bracketed->answer->ok()) << bracketed->answer->error();
    const auto deep_enough = call(nested(kMaxCallDepth - 2));
    TestShell::drain(shell_.background);
    TestShell::drain(shell_.main);
    EXPECT_EQ(deep_enough->answers, 1);
    EXPECT_FALSE(deep_enough->answer->ok());  // paths hold arrays, not strings: the scan says so
    EXPECT_EQ(deep_enough->answer->error().find("nested deeper"), std::string::npos);
}

TEST_F(BridgeTest, RefusedOperationsHaveNoEffect) {
    for (const char* operation : {"window|close", "window|set_size", "webview|create"}) {
        const auto received = call(call_text(operation, {{"width", 10}, {"height", 10}}));
        EXPECT_EQ(received->answers, 1);
        ASSERT_FALSE(received->answer->ok());
        EXPECT_NE(received->answer->error().find(operation), std::string::npos);
    }
    EXPECT_FALSE(shell_.maximized);
}

TEST_F(BridgeTest, WindowQueriesAndToggleMaximize) {
    const auto size = call(call_text("window|inner_size", json::object()));
    ASSERT_TRUE(size->answer->ok());
    EXPECT_EQ(value_of(*size), (nlohmann::ordered_json{{"width", 1440}, {"height", 900}}));
    call(call_text("window|toggle_maximize", json::object()));
    EXPECT_TRUE(shell_.maximized);
    const auto maximized = call(R"({"cmd": "window|is_maximized"})");
    ASSERT_TRUE(maximized->answer->ok());
    EXPECT_EQ(value_of(*maximized), true);
    const auto version = call(call_text("app|version", json::object()));
    EXPECT_EQ(value_of(*version), "0.1.0");
}

TEST_F(BridgeTest, ChosenPathsAreAnsweredAndAdmitted) {
    const fs::path folder =
        fs::temp_directory_path() / ("texmint-bridge-" + std::to_string(::getpid()));
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "sub/a.png") << "x";
    const std::string request = "/" + (folder / "sub/a.png").string();  // no escapes needed
    EXPECT_EQ(scope_.decide(request).decision, ScopeDecision::kRefused);

    shell_.chooser_answer = {folder};
    const auto single = call(call_text("dialog|open", {{"directory", true}, {"title", "Pick"}}));
    ASSERT_TRUE(single->answer->ok());
    EXPECT_EQ(value_of(*single), folder.string());
    EXPECT_EQ(shell_.last_request->title, "Pick");
    EXPECT_EQ(scope_.decide(request).decision, ScopeDecision::kAllowed);

    const auto list = call(call_text("dialog|open", {{"multiple", true}}));
    EXPECT_EQ(value_of(*list), json::array({folder.string()}));

    shell_.chooser_answer.clear();
    const auto cancelled = call(call_text("dialog|open", {{"multiple", true}}));
    ASSERT_TRUE(cancelled->answer->ok());
    EXPECT_TRUE(value_of(*cancelled).is_null());

    const auto bad = call(call_text("dialog|open", {{"title", 5}}));
    EXPECT_EQ(bad->answers, 1);
    EXPECT_FALSE(bad->answer->ok());
    fs::remove_all(folder);
}

TEST_F(BridgeTest, MessageBoxAnswersNullWhenClosed) {
    const auto received = call(call_text("dialog|message", {{"title", "T"}, {"message", "Hi"}}));
    ASSERT_TRUE(received->answer->ok());
    EXPECT_TRUE(value_of(*received).is_null());
    EXPECT_EQ(shell_.messages, std::vector<std::string>{"T: Hi"});
}

TEST(AnswerEncoding, WrapsResultsAndErrors) {
    EXPECT_EQ(encode_answer(Answer(JsonText(nlohmann::ordered_json::array()))), R"({"ok":[]})");
    EXPECT_EQ(encode_answer(Answer(JsonText(nlohmann::ordered_json(nullptr)))), R"({"ok":null})");
    EXPECT_EQ(encode_answer(Answer(JsonText::raw(R"([{"a":1}])"))), R"({"ok":[{"a":1}]})");
    EXPECT_EQ(encode_answer(make_error("No.")), R"({"error":"No."})");
    // Bytes that are not text travel with U+FFFD rather than breaking the answer.
    EXPECT_EQ(encode_answer(Answer(JsonText(nlohmann::ordered_json("a\xff")))),
              "{\"ok\":\"a\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace texmint::app
