/*
 * Keeps the window, the web view and the page's calls together on the main thread.
 * run_webview2_shell initialises OLE, finds the runtime, then opens a WindowsShell and runs its
 * message loop. A page message travels from the view's callback through the channel to the bridge,
 * and text for the page goes back through the view's post. Work for the main thread goes into a
 * queue guarded by a mutex, and a posted window message has the loop empty it. open has to succeed
 * before run, because it sets the window and the callbacks that the loop depends on.
 */
#include "app/window/win/shell.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/window/bridge.h"
#include "app/window/webview_wiring.h"
#include "app/window/win/dialogs.h"
#include "app/window/win/drops.h"
#include "app/window/win/webview.h"
#include "app/window/win/window.h"
#include "platform/utf16_win.h"

namespace texmint::app {
namespace {

using Task = std::function<void()>;

// Takes ownership of the heap-allocated task before calling it, so the task is freed even if it
// throws. Both the pool and the fallback thread come through here.
void CALLBACK run_work(PTP_CALLBACK_INSTANCE, void* work) {
    std::unique_ptr<Task> task(static_cast<Task*>(work));
    (*task)();
}

class WindowsShell final : public Shell {
  public:
    // Members are built in the order they are declared: scope_ before bridge_, which refers to it,
    // and bridge_ before channel_. The sender tests view_ because open creates it later; text sent
    // before then is dropped.
    explicit WindowsShell(const AppContext& context)
        : context_(context),
          scope_(context.security.preview_folder),
          bridge_(*this, scope_, context),
          channel_(context, bridge_, [this](std::string json) {
              if (view_) view_->post(json);
          }) {}

    Status open(const RuntimeLoader& loader);
    // Runs the message loop; the failure that ended it early, if any.
    Status run();

    void run_in_background(Task work) override {
        // A pool callback carries just one pointer, so the task moves to the heap. If the
        // submission fails the callback will not run, and the fallback thread can take over the
        // same pointer without a double delete.
        auto* task = new Task(std::move(work));
        if (!TrySubmitThreadpoolCallback(run_work, task, nullptr)) {
            // No pool thread to be had: a thread of its own, rather than never answering.
            std::thread([task] { run_work(nullptr, task); }).detach();
        }
    }

    void post_to_main(Task task) override {
        {
            std::lock_guard lock(tasks_mutex_);
            tasks_.push_back(std::move(task));
        }
        // Posted after the lock is released. The message carries no task itself: one arrival may
        // drain several tasks, and a later one may find the queue empty. Being addressed to the
        // window, it is also dispatched while a modal dialog runs its own loop.
        PostMessageW(window_, kRunTasksMessage, 0, 0);
    }

    void choose(const ChooserRequest& request,
                std::function<void(std::vector<std::filesystem::path>)> done) override {
        // Shown from the loop, so that the page's call returns first.
        post_to_main(
            [this, request, done = std::move(done)] { done(run_chooser(window_, request)); });
    }

    void show_message(const std::string& title, const std::string& message, Task done) override {
        post_to_main([this, title, message, done = std::move(done)] {
            run_message_box(window_, title, message);
            done();
        });
    }

    void confirm(const ConfirmRequest& request, std::function<void(bool)> done) override {
        post_to_main(
            [this, request, done = std::move(done)] { done(run_confirm_box(window_, request)); });
    }

    WindowState window_state() const override;

    void toggle_maximize() override {
        ShowWindow(window_, IsZoomed(window_) ? SW_RESTORE : SW_MAXIMIZE);
    }

    // The shell's own error dialogs are kept away: the page says why instead.
    Status open_folder(const std::filesystem::path& folder) override {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        // SEE_MASK_NOASYNC makes the call complete its work before it returns, rather than carry
        // on in the background.
        info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
        info.hwnd = window_;
        info.lpVerb = L"open";
        info.lpFile = folder.c_str();
        info.nShow = SW_SHOWNORMAL;
        if (ShellExecuteExW(&info)) return Done{};
        const DWORD code = GetLastError();
        if (code == ERROR_NO_ASSOCIATION) {
            return make_error("No file manager is set up to open folders.");
        }
        // The Win32 code is wrapped as an HRESULT for describe_failure: 5, access denied, becomes
        // 0x80070005.
        return make_error(describe_failure(HRESULT_FROM_WIN32(code)));
    }

    void emit(std::string_view event, const nlohmann::json& payload) override {
        channel_.emit(event, payload);
    }

  private:
    void run_tasks() {
        // The queue is swapped out so that tasks run without the lock; a task may then post
        // another, which waits for its own message. A task showing a dialog can lead back into
        // this method through the dialog's loop, and that inner call works on a separate batch.
        std::deque<Task> ready;
        {
            std::lock_guard lock(tasks_mutex_);
            ready.swap(tasks_);
        }
        for (Task& task : ready) task();
    }

    const AppContext& context_;
    AssetScope scope_;
    Bridge bridge_;
    PageChannel channel_;
    WindowEvents window_events_;
    WebViewEvents view_events_;
    HWND window_ = nullptr;
    std::unique_ptr<WebViewHost> view_;
    ComPtr<IDropTarget> drops_;
    std::mutex tasks_mutex_;
    std::deque<Task> tasks_;
    std::optional<std::string> failure_;
};

Status WindowsShell::open(const RuntimeLoader& loader) {
    // The callbacks are set before the window is created because a DPI correction during creation
    // can already send WM_SIZE. view_ is still empty then, hence the test.
    window_events_.resized = [this](RECT client) {
        if (view_) view_->resize(client);
    };
    window_events_.run_tasks = [this] { run_tasks(); };
    auto window = create_main_window(context_.window, window_events_);
    if (!window) return Error{window.error()};
    window_ = *window;

    view_events_.failed = [this](std::string failure) {
        // The reason is stored first; destroying the window then posts WM_QUIT, the loop ends, and
        // run returns the stored text.
        failure_ = std::move(failure);
        DestroyWindow(window_);
    };
    view_events_.message = [this](std::string source, std::string text) {
        channel_.receive(source, text);
    };
    if (context_.window.file_drops) {
        drops_ = make_drop_target(
            window_, [this] { return view_ ? view_->scale() : 1.0; }, *this, scope_);
        // The web view's own windows do not exist yet at this point, so registration is repeated
        // whenever the view reports navigated.
        view_events_.navigated = [this] { register_drop_target(window_, drops_.get()); };
        register_drop_target(window_, drops_.get());
    }
    view_ = std::make_unique<WebViewHost>(window_, context_, scope_, view_events_);
    if (auto started = view_->start(loader); !started) return started;
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
    return Done{};
}

Status WindowsShell::run() {
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error, so a plain truth test would keep
    // looping on the error.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (failure_) return make_error(*failure_);
    return Done{};
}

WindowState WindowsShell::window_state() const {
    WindowState state;
    RECT outer{}, client{};
    GetWindowRect(window_, &outer);
    GetClientRect(window_, &client);
    POINT origin{0, 0};
    // A client rectangle starts at 0,0, so its place on the screen comes from converting that
    // corner. The outer rectangle is already in screen coordinates.
    ClientToScreen(window_, &origin);
    state.outer_x = outer.left;
    state.outer_y = outer.top;
    state.outer_width = outer.right - outer.left;
    state.outer_height = outer.bottom - outer.top;
    state.inner_x = origin.x;
    state.inner_y = origin.y;
    state.inner_width = client.right - client.left;
    state.inner_height = client.bottom - client.top;
    // At 144 DPI this gives 144 / 96 = 1.5.
    state.scale_factor = GetDpiForWindow(window_) / static_cast<double>(USER_DEFAULT_SCREEN_DPI);
    const int length = GetWindowTextLengthW(window_);
    // One extra character holds the terminator, and the resize then keeps what was really copied:
    // a title of 5 characters needs a buffer of 6 and ends at 5.
    std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(window_, title.data(), length + 1)));
    state.title = platform::utf16_to_utf8_lossy(title);
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    const LONG_PTR extended = GetWindowLongPtrW(window_, GWL_EXSTYLE);
    state.maximized = IsZoomed(window_) != FALSE;
    state.minimized = IsIconic(window_) != FALSE;
    state.focused = GetForegroundWindow() == window_;
    state.visible = IsWindowVisible(window_) != FALSE;
    // WS_CAPTION combines two style bits, so both must be present; a border alone does not count
    // as decorated.
    state.decorated = (style & WS_CAPTION) == WS_CAPTION;
    state.resizable = (style & WS_THICKFRAME) != 0;
    state.always_on_top = (extended & WS_EX_TOPMOST) != 0;
    return state;
}

}  // namespace

Status run_webview2_shell(const AppContext& context) {
    // OLE, not plain COM: drag and drop needs it (RegisterDragDrop fails otherwise).
    if (FAILED(OleInitialize(nullptr))) return make_error("cannot initialise OLE");
    auto loader = RuntimeLoader::find();
    if (!loader) return Error{loader.error()};
    // The shell lives until the process ends: background commands still running when the
    // window closes are abandoned with the process, never waited for.
    auto* shell = new WindowsShell(context);
    if (auto opened = shell->open(*loader); !opened) return opened;
    return shell->run();
}

}  // namespace texmint::app
