/*
 * Implements the COM objects through which the WebView2 runtime reads the program's settings.
 * Registrations start as plain structs from scheme_registrations; make_environment_options moves
 * them into an EnvironmentOptions, which wraps each in a CustomScheme. The getters hand out copies
 * in COM task memory or counted references, which the caller must release, and the text setters
 * copy what they are given. No string or array is therefore shared between the objects and their
 * callers.
 */
#include "app/window/win/options.h"

#include <utility>

#include "app/window/win/loader.h"
#include "platform/utf16_win.h"

namespace texmint::app {
namespace {

// A copy of `texts` in COM task memory, as GetAllowedOrigins hands them out.
HRESULT copy_out(const std::vector<std::wstring>& texts, UINT32* count, LPWSTR** out) {
    if (count == nullptr || out == nullptr) return E_POINTER;
    *count = 0;
    *out = nullptr;
    // No texts is a success with count zero and a null array, so the caller has nothing to free.
    if (texts.empty()) return S_OK;
    auto* list = static_cast<LPWSTR*>(CoTaskMemAlloc(texts.size() * sizeof(LPWSTR)));
    if (list == nullptr) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        list[i] = co_task_copy(texts[i]);
        // A half-built list is undone before failing: if the copy at index 2 fails, strings 0 and
        // 1 are freed, then the array. The outputs are filled only after the loop, so on this path
        // they still hold zero and null.
        if (list[i] == nullptr) {
            for (std::size_t j = 0; j < i; ++j) CoTaskMemFree(list[j]);
            CoTaskMemFree(list);
            return E_OUTOFMEMORY;
        }
    }
    *count = static_cast<UINT32>(texts.size());
    *out = list;
    return S_OK;
}

// The caller frees the copy with CoTaskMemFree. A null copy is reported as lack of memory.
HRESULT copy_out(std::wstring_view text, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = co_task_copy(text);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT copy_out(bool value, BOOL* out) {
    if (out == nullptr) return E_POINTER;
    *out = value ? TRUE : FALSE;
    return S_OK;
}

// One scheme's settings behind the COM interface. It owns its registration, so the setters change
// this object alone.
class CustomScheme final : public ComObject<ICoreWebView2CustomSchemeRegistration> {
  public:
    explicit CustomScheme(SchemeRegistration registration)
        : registration_(std::move(registration)) {}

    HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override {
        return copy_out(registration_.scheme, name);
    }
    HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override {
        return copy_out(registration_.treat_as_secure, value);
    }
    HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) override {
        // BOOL is an integer type, so each non-zero value counts as true.
        registration_.treat_as_secure = value != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
        return copy_out(registration_.allowed_origins, count, origins);
    }
    HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) override {
        if (count > 0 && origins == nullptr) return E_POINTER;
        // Builds a new string from each pointer, so the caller keeps its array; the entries must
        // be zero-terminated. With count 0 a null array is allowed and the range is empty, which
        // clears the list.
        registration_.allowed_origins.assign(origins, origins + count);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
        return copy_out(registration_.has_authority, value);
    }
    HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL value) override {
        registration_.has_authority = value != FALSE;
        return S_OK;
    }

  private:
    SchemeRegistration registration_;
};

// Both interfaces are served by one object: it is handed over as the base options interface, and
// the custom schemes are read through ICoreWebView2EnvironmentOptions4.
class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions4> {
  public:
    EnvironmentOptions(std::vector<SchemeRegistration> registrations, std::wstring arguments)
        : arguments_(std::move(arguments)) {
        for (auto& registration : registrations) {
            // The ComPtr takes over the reference the new object starts with, so no AddRef is
            // needed here.
            schemes_.emplace_back(new CustomScheme(std::move(registration)));
        }
    }

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return copy_out(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        // Null must be caught, since a wstring cannot be assigned from a null pointer; it resets
        // the text to empty, as in the other text setters.
        arguments_ = value != nullptr ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
        return copy_out(language_, value);
    }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
        language_ = value != nullptr ? value : L"";
        return S_OK;
    }
    // The runtime refuses options that name no version.
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return copy_out(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        target_version_ = value != nullptr ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        return copy_out(single_sign_on_, allow);
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
        single_sign_on_ = allow != FALSE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
        UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
        if (count == nullptr || registrations == nullptr) return E_POINTER;
        *count = 0;
        *registrations = nullptr;
        // Same convention as for the origins: an empty list is a null array and S_OK.
        if (schemes_.empty()) return S_OK;
        auto* list = static_cast<ICoreWebView2CustomSchemeRegistration**>(
            CoTaskMemAlloc(schemes_.size() * sizeof(ICoreWebView2CustomSchemeRegistration*)));
        if (list == nullptr) return E_OUTOFMEMORY;
        for (std::size_t i = 0; i < schemes_.size(); ++i) {
            list[i] = schemes_[i].get();
            list[i]->AddRef();  // the caller releases each one
        }
        *count = static_cast<UINT32>(schemes_.size());
        *registrations = list;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(
        UINT32 count, ICoreWebView2CustomSchemeRegistration** registrations) override {
        if (count > 0 && registrations == nullptr) return E_POINTER;
        // The new list replaces the old one, whose references are released here; count 0 just
        // empties it.
        schemes_.clear();
        for (UINT32 i = 0; i < count; ++i) {
            // The pointers are borrowed from the caller, hence share and not the constructor used
            // for new objects.
            schemes_.push_back(
                ComPtr<ICoreWebView2CustomSchemeRegistration>::share(registrations[i]));
        }
        return S_OK;
    }

  private:
    std::wstring arguments_;
    std::wstring language_;
    std::wstring target_version_{kMinimumRuntimeText};
    bool single_sign_on_ = false;
    // Held by interface and not as CustomScheme, because SetCustomSchemeRegistrations may bring in
    // other implementations.
    std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> schemes_;
};

}  // namespace

// The page's scheme lists no allowed origins, while the asset scheme lists the page's origin,
// because the page fetches from it across schemes. The values follow the field order of
// SchemeRegistration, so the two flags are treat_as_secure and has_authority.
std::vector<SchemeRegistration> scheme_registrations(const SecuritySettings& security) {
    const std::wstring page_origin = platform::utf8_to_utf16(security.page_origin);
    return {
        {platform::utf8_to_utf16(security.page_scheme), {}, true, true},
        {platform::utf8_to_utf16(security.asset_scheme), {page_origin}, true, true},
    };
}

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    std::vector<SchemeRegistration> registrations, std::wstring additional_arguments) {
    return ComPtr<ICoreWebView2EnvironmentOptions>(
        new EnvironmentOptions(std::move(registrations), std::move(additional_arguments)));
}

}  // namespace texmint::app
