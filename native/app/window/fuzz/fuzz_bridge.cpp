// libFuzzer target for the page's calls: any text reaches Bridge::handle as a page's message
// would, and is answered exactly once with a result or an error; never a crash, a hang, or a
// path outside the scope touched. The scope admits one empty folder; background work runs at
// once. Seed it with the calls in tests/app/bridge_test.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string_view>

#include "app/window/bridge.h"

namespace {

using texmint::Status;
using namespace texmint::app;

class InlineShell final : public Shell {
  public:
    void run_in_background(std::function<void()> work) override { work(); }
    void post_to_main(std::function<void()> task) override { main.push_back(std::move(task)); }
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
    Status open_folder(const std::filesystem::path&) override { return texmint::Done{}; }
    void emit(std::string_view, const nlohmann::json&) override {}

    void drain() {
        while (!main.empty()) {
            auto task = std::move(main.front());
            main.pop_front();
            task();
        }
    }

    std::deque<std::function<void()>> main;
};

struct World {
    World() : scope(std::filesystem::temp_directory_path() / "texmint-fuzz-previews") {
        auto built = build_context();
        if (!built) std::abort();
        context = std::move(built).value();
        const auto folder = std::filesystem::temp_directory_path() / "texmint-fuzz-given";
        std::filesystem::create_directories(folder);
        scope.admit(folder);
    }
    InlineShell shell;
    AssetScope scope;
    AppContext context;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    static Bridge bridge(world.shell, world.scope, world.context,
                         texmint::platform::SystemFolders{});
    int answers = 0;
    bridge.handle(std::string_view(reinterpret_cast<const char*>(data), size),
                  [&answers](Answer answer) {
                      ++answers;
                      (void)encode_answer(answer);
                  });
    world.shell.drain();
    if (answers != 1) std::abort();  // every call is answered exactly once
    return 0;
}
