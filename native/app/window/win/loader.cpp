/*
 * Turns a WebView2 library beside the program or an installed runtime into one entry point for
 * creating environments. RuntimeLoader::find returns an object with exactly one of loader_ and
 * client_ set, and create_environment chooses its call by that. On the registry route a single
 * folder path gives both facts needed: its last part is the version, and the client library lies
 * below it. The module that was loaded is not freed here, so its entry point stays callable.
 */
#include "app/window/win/loader.h"

#include "platform/system.h"
#include "platform/utf16_win.h"

namespace texmint::app {
namespace {

// The stable channel of the Evergreen runtime in EdgeUpdate's registry keys.
constexpr wchar_t kClientStateKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// What the runtime's client library expects as its first two arguments, as the loader
// passes them: the loader's own checks are done, and the runtime is an installed one.
constexpr BOOL kLoaderChecksDone = TRUE;
constexpr int kInstalledRuntime = 0;

std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key, const wchar_t* value) {
    DWORD bytes = 0;
    // The key lives in the 32-bit view of the registry on 64-bit Windows.
    const DWORD flags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6432KEY;
    // Without a buffer the call only reports the size in bytes; a missing value, or one that is
    // not REG_SZ, ends here.
    if (RegGetValueW(root, key, value, flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, key, value, flags, nullptr, text.data(), &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second call has set bytes to what it copied, terminating zero included: "abc" takes 8
    // bytes, so 4 characters, and the loop below cuts them to 3.
    text.resize(bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The last part of a folder path: the runtime's folder is named by its version.
std::wstring_view last_part(std::wstring_view path) {
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
    // With trailing separators gone, "C:\App\110.0.1587.40\" yields "110.0.1587.40" and not an
    // empty part. A path without separators is its own last part.
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
    RuntimeVersion version{};
    for (std::size_t part = 0; part < version.size(); ++part) {
        const auto end = text.find(L'.');
        const std::wstring_view digits = text.substr(0, end);
        // Nine digits at most: 999999999 still fits an unsigned, while ten digits could overflow
        // it.
        if (digits.empty() || digits.size() > 9) return std::nullopt;
        unsigned value = 0;
        for (const wchar_t c : digits) {
            if (c < L'0' || c > L'9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - L'0');
        }
        version[part] = value;
        const bool last = part + 1 == version.size();
        // The fourth part must be the one with no dot after it: "1.2.3" fails at its third part,
        // "1.2.3.4.5" at its fourth.
        if (last != (end == std::wstring_view::npos)) return std::nullopt;
        if (!last) text.remove_prefix(end + 1);
    }
    return version;
}

std::wstring client_library_path(std::wstring_view runtime_folder) {
    std::wstring path(runtime_folder);
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path + L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

std::string missing_runtime_message() {
    return "the Microsoft Edge WebView2 Runtime (version " +
           platform::utf16_to_utf8_lossy(kMinimumRuntimeText) +
           " or later) is not installed. Install the Microsoft Edge WebView2 Runtime from "
           "Microsoft and start Quillmoor Texmint again.";
}

Result<InstalledRuntime> find_installed_runtime() {
    // The first root that passes all checks wins, even if the other holds a newer runtime. A
    // missing, unreadable, too old or incomplete installation only moves the search on.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        const auto folder = registry_text(root, kClientStateKey, L"EBWebView");
        if (!folder) continue;
        const auto version = parse_runtime_version(last_part(*folder));
        if (!version || *version < kMinimumRuntime) continue;
        InstalledRuntime runtime{client_library_path(*folder), *version};
        if (is_file(runtime.client_library)) return runtime;
    }
    return make_error(missing_runtime_message());
}

Result<RuntimeLoader> RuntimeLoader::find() {
    RuntimeLoader loader;
    // Only from the program's own folder: the name alone would let Windows search others.
    if (const auto exe = platform::executable_path()) {
        const std::wstring beside = exe->parent_path().wstring() + L"\\WebView2Loader.dll";
        // A library that is absent, does not load or lacks the export is no error; the search goes
        // on to the installed runtime.
        if (HMODULE module = is_file(beside) ? LoadLibraryW(beside.c_str()) : nullptr) {
            loader.loader_ = reinterpret_cast<LoaderEntry>(reinterpret_cast<void*>(
                GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
            if (loader.loader_ != nullptr) {
                loader.description_ = beside;
                return loader;
            }
        }
    }
    auto runtime = find_installed_runtime();
    if (!runtime) return Error{runtime.error()};
    HMODULE module = LoadLibraryW(runtime->client_library.c_str());
    if (module != nullptr) {
        loader.client_ = reinterpret_cast<ClientEntry>(reinterpret_cast<void*>(
            GetProcAddress(module, "CreateWebViewEnvironmentWithOptionsInternal")));
    }
    // Null after a failed load as well as after a failed export lookup.
    if (loader.client_ == nullptr) {
        return make_error(missing_runtime_message() + " (" +
                          platform::utf16_to_utf8_lossy(runtime->client_library) +
                          " cannot be loaded)");
    }
    loader.description_ = runtime->client_library;
    return loader;
}

HRESULT RuntimeLoader::create_environment(
    const std::wstring& user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const {
    if (loader_ != nullptr) return loader_(nullptr, user_data_folder.c_str(), options, handler);
    return client_(kLoaderChecksDone, kInstalledRuntime, user_data_folder.c_str(), options,
                   handler);
}

}  // namespace texmint::app
