// The Windows window's parts that Wine can run: the interface IDs as declared, the
// runtime lookup, the environment options, the window itself (class, title, sizes), the
// drop target and the executable's resources. What needs the WebView2 runtime is in
// docs/windows-check.md.
#include <windows.h>
// after windows.h, which they need
#include <shlobj.h>
#include <winver.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/window/win/dialogs.h"
#include "app/window/win/drops.h"
#include "app/window/win/loader.h"
#include "app/window/win/options.h"
#include "app/window/win/window.h"
#include "platform/system.h"
#include "platform/text.h"
#include "test_folder_win.h"

namespace texmint::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// ---- interface IDs

TEST(WebView2Declarations, InterfaceIdsReadAsWritten) {
    constexpr IID view = kIid<ICoreWebView2>;
    EXPECT_EQ(view.Data1, 0x76eceacbu);
    EXPECT_EQ(view.Data2, 0x0462);
    EXPECT_EQ(view.Data3, 0x4d94);
    const unsigned char tail[8] = {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e};
    EXPECT_EQ(std::memcmp(view.Data4, tail, 8), 0);
    EXPECT_TRUE(iid_of<ICoreWebView2Controller4>() == kIid<ICoreWebView2Controller4>);
    EXPECT_TRUE(iid_of<IDropTarget>() == IID_IDropTarget);
    EXPECT_FALSE(kIid<ICoreWebView2Controller3>.Data1 == kIid<ICoreWebView2Controller4>.Data1);
}

// ---- the runtime

TEST(RuntimeLookup, VersionsAreFourNumbers) {
    EXPECT_EQ(parse_runtime_version(L"110.0.1587.40"), (RuntimeVersion{110, 0, 1587, 40}));
    EXPECT_EQ(parse_runtime_version(L"131.0.2903.112"), (RuntimeVersion{131, 0, 2903, 112}));
    for (const wchar_t* text : {L"", L"110", L"110.0.1587", L"110.0.1587.40.1", L"110.0.x.40",
                                L"110..1587.40", L"110.0.1587.40 ", L"1234567890.0.0.0"}) {
        EXPECT_EQ(parse_runtime_version(text), std::nullopt) << platform::utf16_to_utf8_lossy(text);
    }
    EXPECT_LT((RuntimeVersion{110, 0, 1587, 39}), kMinimumRuntime);
    EXPECT_GT((RuntimeVersion{110, 0, 1588, 0}), kMinimumRuntime);
}

TEST(RuntimeLookup, TheClientLibraryLiesBelowTheRuntimeFolder) {
    const std::wstring expected =
        L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91\\EBWebView"
        L"\\x64\\EmbeddedBrowserWebView.dll";
    for (const wchar_t* folder :
         {L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91",
          L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91\\"}) {
        EXPECT_EQ(client_library_path(folder), expected);
    }
}

TEST(RuntimeLookup, AMissingRuntimeIsNamedForTheUser) {
    const auto runtime = find_installed_runtime();
    if (runtime) GTEST_SKIP() << "a WebView2 runtime is installed here";
    EXPECT_NE(runtime.error().find("Microsoft Edge WebView2 Runtime"), std::string::npos);
    EXPECT_NE(runtime.error().find("110.0.1587.40"), std::string::npos);
}

// ---- the environment options

std::wstring take(LPWSTR text) {
    std::wstring copy = text != nullptr ? text : L"";
    CoTaskMemFree(text);
    return copy;
}

TEST(EnvironmentOptions, CarryBothSchemesForTheRuntime) {
    auto options = make_environment_options(scheme_registrations(SecuritySettings{}), L"--x");
    LPWSTR text = nullptr;
    ASSERT_EQ(options->get_TargetCompatibleBrowserVersion(&text), S_OK);
    EXPECT_EQ(take(text), L"110.0.1587.40");
    ASSERT_EQ(options->get_AdditionalBrowserArguments(&text), S_OK);
    EXPECT_EQ(take(text), L"--x");

    auto schemes = options.as<ICoreWebView2EnvironmentOptions4>();
    ASSERT_TRUE(schemes);
    EXPECT_FALSE(options.as<IDropTarget>());
    UINT32 count = 0;
    ICoreWebView2CustomSchemeRegistration** list = nullptr;
    ASSERT_EQ(schemes->GetCustomSchemeRegistrations(&count, &list), S_OK);
    ASSERT_EQ(count, 2u);
    struct Expected {
        const wchar_t* name;
        std::vector<std::wstring> origins;
    };
    const Expected expected[] = {{L"texmint", {}}, {L"asset", {L"texmint://app"}}};
    for (UINT32 i = 0; i < count; ++i) {
        ComPtr<ICoreWebView2CustomSchemeRegistration> scheme(list[i]);  // ours to release
        ASSERT_EQ(scheme->get_SchemeName(&text), S_OK);
        EXPECT_EQ(take(text), expected[i].name);
        BOOL flag = FALSE;
        EXPECT_EQ(scheme->get_TreatAsSecure(&flag), S_OK);
        EXPECT_TRUE(flag);
        EXPECT_EQ(scheme->get_HasAuthorityComponent(&flag), S_OK);
        EXPECT_TRUE(flag);
        UINT32 origin_count = 0;
        LPWSTR* origins = nullptr;
        ASSERT_EQ(scheme->GetAllowedOrigins(&origin_count, &origins), S_OK);
        std::vector<std::wstring> read;
        for (UINT32 j = 0; j < origin_count; ++j) read.push_back(take(origins[j]));
        CoTaskMemFree(origins);
        EXPECT_EQ(read, expected[i].origins);
    }
    CoTaskMemFree(list);
}

// ---- the window

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto window = create_main_window(settings_, events_);
        ASSERT_TRUE(window.ok()) << window.error() << " (Wine needs a display: set DISPLAY)";
        window_ = *window;
    }
    void TearDown() override {
        if (window_ != nullptr) DestroyWindow(window_);
        MSG message;  // the WM_QUIT of the destroyed window
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    SIZE client_size() const {
        RECT client{};
        GetClientRect(window_, &client);
        return {client.right - client.left, client.bottom - client.top};
    }

    WindowSettings settings_;
    WindowEvents events_;
    HWND window_ = nullptr;
};

TEST_F(WindowTest, OpensWithItsClassTitleAndLogicalSize) {
    wchar_t name[64] = {};
    GetClassNameW(window_, name, 64);
    EXPECT_STREQ(name, kWindowClass);
    wchar_t title[64] = {};
    GetWindowTextW(window_, title, 64);
    EXPECT_STREQ(title, L"Quillmoor Texmint");
    const UINT dpi = GetDpiForWindow(window_);
    const SIZE client = client_size();
    EXPECT_EQ(client.cx, MulDiv(1440, dpi, 96));
    EXPECT_EQ(client.cy, MulDiv(900, dpi, 96));
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
}

TEST_F(WindowTest, CannotBeMadeSmallerThanItsMinimum) {
    MINMAXINFO info{};
    SendMessageW(window_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const UINT dpi = GetDpiForWindow(window_);
    const SIZE least = outer_size_for(1000, 700, dpi);
    EXPECT_EQ(info.ptMinTrackSize.x, least.cx);
    EXPECT_EQ(info.ptMinTrackSize.y, least.cy);
    SetWindowPos(window_, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOMOVE);
    const SIZE client = client_size();
    EXPECT_EQ(client.cx, MulDiv(1000, dpi, 96));
    EXPECT_EQ(client.cy, MulDiv(700, dpi, 96));
}

TEST_F(WindowTest, ResizesAndRunsTasksThroughItsEvents) {
    std::vector<SIZE> sizes;
    int runs = 0;
    events_.resized = [&](RECT client) { sizes.push_back({client.right, client.bottom}); };
    events_.run_tasks = [&] { ++runs; };
    SetWindowPos(window_, nullptr, 0, 0, 1300, 900, SWP_NOZORDER | SWP_NOMOVE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().cx, client_size().cx);
    SendMessageW(window_, kRunTasksMessage, 0, 0);
    EXPECT_EQ(runs, 1);
}

TEST(WindowPlacement, CentresInTheWorkAreaAndStaysInsideIt) {
    const WindowSettings settings;
    const RECT area{0, 40, 1920, 1080};
    const RECT rect = centred_rect(settings, 96, area);
    const SIZE size = outer_size_for(1440, 900, 96);
    EXPECT_EQ(rect.right - rect.left, size.cx);
    EXPECT_EQ(rect.left, (1920 - size.cx) / 2);
    EXPECT_EQ(rect.top, 40 + (1040 - size.cy) / 2);
    const RECT small{100, 100, 1124, 868};  // smaller than the window
    const RECT inside = centred_rect(settings, 96, small);
    EXPECT_EQ(inside.left, 100);
    EXPECT_EQ(inside.top, 100);
    // A window larger than its screen is a fault: it is cut down to the work area.
    EXPECT_EQ(inside.right, 1124);
    EXPECT_EQ(inside.bottom, 868);
    const SIZE frame = outer_size_for(0, 0, 96);
    const FirstSize fitted = fitted_size(settings, 96, small);
    EXPECT_EQ(fitted.inner.width, 1024 - frame.cx);
    EXPECT_EQ(fitted.inner.height, 768 - frame.cy);
    EXPECT_EQ(fitted.least.width, 1000);  // the least size still fits
    EXPECT_EQ(fitted.least.height, 700);
    const RECT tiny{0, 0, 800, 600};
    const FirstSize cut = fitted_size(settings, 96, tiny);
    EXPECT_EQ(cut.least.width, 800 - frame.cx);
    EXPECT_EQ(cut.least.height, 600 - frame.cy);
    // At 200 % the same 1920 x 1080 screen holds less than 1440 x 900 logical pixels.
    const RECT doubled = centred_rect(settings, 192, area);
    EXPECT_LE(doubled.right - doubled.left, 1920);
    EXPECT_LE(doubled.bottom - doubled.top, 1040);
    EXPECT_GE(doubled.top, 40);
}

// ---- the drop target

// What the page would hear.
class EventShell : public Shell {
  public:
    void run_in_background(std::function<void()>) override {}
    void post_to_main(std::function<void()>) override {}
    void choose(const ChooserRequest&, std::function<void(std::vector<fs::path>)>) override {}
    void show_message(const std::string&, const std::string&, std::function<void()>) override {}
    void confirm(const ConfirmRequest&, std::function<void(bool)>) override {}
    WindowState window_state() const override { return {}; }
    void toggle_maximize() override {}
    Status open_folder(const fs::path&) override { return Done{}; }
    void emit(std::string_view event, const json& payload) override {
        events.push_back({{"event", std::string(event)}, {"payload", payload}});
    }
    std::vector<json> events;
};

// A dragged selection of files, as Explorer offers it: CF_HDROP in global memory.
class FileDrag final : public ComObject<IDataObject> {
  public:
    explicit FileDrag(std::vector<std::wstring> files) : files_(std::move(files)) {}

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (format->cfFormat != CF_HDROP || files_.empty()) return DV_E_FORMATETC;
        std::wstring list;
        for (const auto& file : files_) list += file + L'\0';
        list += L'\0';
        const SIZE_T bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        std::memcpy(drop + 1, list.data(), list.size() * sizeof(wchar_t));
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return format->cfFormat == CF_HDROP && !files_.empty() ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

  private:
    std::vector<std::wstring> files_;
};

class DropTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        folder_ = testing_win::test_folder(L"dr\u00f6p");
        fs::remove_all(folder_);
        fs::create_directories(folder_ / L"mods");
        std::ofstream(folder_ / L"mods" / L"paint.png") << "x";
    }
    void TearDown() override {
        fs::remove_all(folder_);
        WindowTest::TearDown();
    }
    // The screen point at client pixel (x, y).
    POINTL at(int x, int y) const {
        POINT point{x, y};
        ClientToScreen(window_, &point);
        return {point.x, point.y};
    }

    fs::path folder_;
    EventShell shell_;
};

TEST_F(DropTest, FilesDroppedAnywhereReachThePageWithPathsAndCssPositions) {
    AssetScope scope(folder_ / L"previews");
    auto target = make_drop_target(
        window_, [] { return 2.0; }, shell_, scope);
    const std::wstring mods = (folder_ / L"mods").wstring();
    const std::wstring paint = (folder_ / L"mods" / L"paint.png").wstring();
    ComPtr<IDataObject> drag(new FileDrag({mods, paint}));
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target->DragEnter(drag.get(), MK_LBUTTON, at(40, 60), &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
    target->DragOver(MK_LBUTTON, at(42, 64), &effect);
    target->Drop(drag.get(), 0, at(100, 200), &effect);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
    const json paths = {platform::path_text_lossy(mods), platform::path_text_lossy(paint)};
    const std::vector<json> expected = {
        {{"event", "drag-enter"},
         {"payload", {{"paths", paths}, {"position", {{"x", 20}, {"y", 30}}}}}},
        {{"event", "drag-over"}, {"payload", {{"position", {{"x", 21}, {"y", 32}}}}}},
        {{"event", "drag-drop"},
         {"payload", {{"paths", paths}, {"position", {{"x", 50}, {"y", 100}}}}}},
    };
    EXPECT_EQ(shell_.events, expected);
    // Dropped paths join the asset scope.
    ASSERT_EQ(scope.roots().size(), 2u);
}

TEST_F(DropTest, ADragWithoutFilesIsRefusedAndUnheard) {
    AssetScope scope(folder_ / L"previews");
    auto target = make_drop_target(
        window_, [] { return 1.0; }, shell_, scope);
    ComPtr<IDataObject> drag(new FileDrag({}));
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(drag.get(), 0, at(1, 1), &effect);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    target->DragOver(0, at(2, 2), &effect);
    target->DragLeave();
    EXPECT_TRUE(shell_.events.empty());
    ComPtr<IDataObject> files(new FileDrag({(folder_ / L"mods").wstring()}));
    target->DragEnter(files.get(), 0, at(1, 1), &effect);
    target->DragLeave();
    ASSERT_EQ(shell_.events.size(), 2u);
    EXPECT_EQ(shell_.events[1], (json{{"event", "drag-leave"}, {"payload", json::object()}}));
    EXPECT_TRUE(scope.roots().empty());
}

TEST_F(DropTest, TheTargetIsRegisteredOnTheWindowAndItsChildren) {
    ASSERT_EQ(OleInitialize(nullptr) >= 0, true);
    AssetScope scope(folder_ / L"previews");
    auto target = make_drop_target(
        window_, [] { return 1.0; }, shell_, scope);
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window_,
                                 nullptr, nullptr, nullptr);
    register_drop_target(window_, target.get());
    register_drop_target(window_, target.get());  // again, as after each navigation
    // Registered exactly once each: revoking succeeds once.
    for (HWND registered : {window_, child}) {
        EXPECT_EQ(RevokeDragDrop(registered), S_OK);
        EXPECT_EQ(RevokeDragDrop(registered), DRAGDROP_E_NOTREGISTERED);
    }
    OleUninitialize();
}

// ---- the choosers' filters

TEST(ChooserFilters, ListEveryExtension) {
    EXPECT_EQ(filter_pattern({"png", "jpg", "jpeg"}), L"*.png;*.jpg;*.jpeg");
    EXPECT_EQ(filter_pattern({"dds"}), L"*.dds");
    EXPECT_EQ(filter_pattern({}), L"*.*");
}

// ---- the executable's resources

fs::path program() {
    return platform::executable_path()->parent_path() / L"Quillmoor Texmint.exe";
}

TEST(ProgramResources, IconGroupHoldsSevenSizes) {
    HMODULE module = LoadLibraryExW(program().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(kIconResource), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
#pragma pack(push, 2)
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bits;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    const auto* header = static_cast<const WORD*>(LockResource(LoadResource(module, group)));
    ASSERT_EQ(header[2], 7);
    const auto* entries = reinterpret_cast<const GroupEntry*>(header + 3);
    std::vector<int> sizes;
    for (int i = 0; i < 7; ++i) {
        sizes.push_back(entries[i].width == 0 ? 256 : entries[i].width);
        EXPECT_EQ(entries[i].bits, 32);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(manifest, nullptr);
    const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                           SizeofResource(module, manifest));
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(text.find("PerMonitorV2"), std::string::npos);
    FreeLibrary(module);
}

TEST(ProgramResources, VersionBlockNamesTheProduct) {
    const std::wstring path = program().wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00000001u);  // 0.1
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);  // .0.0
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00000001u);
    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"CompanyName", L"quillmoor"},         {L"FileDescription", L"Quillmoor Texmint"},
        {L"ProductName", L"Quillmoor Texmint"}, {L"FileVersion", L"0.1.0"},
        {L"ProductVersion", L"0.1.0"},
    };
    for (const auto& [name, value] : strings) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        wchar_t* found = nullptr;
        ASSERT_TRUE(
            VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&found), &length))
            << platform::utf16_to_utf8_lossy(name);
        EXPECT_STREQ(found, value);
    }
}

}  // namespace
}  // namespace texmint::app
