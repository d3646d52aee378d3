// The options the WebView2 environment is created with, implemented here since the SDK's
// own implementation needs WRL: the custom schemes of the page and of local images, and
// the runtime version the program was written against.
#pragma once

#include <string>
#include <vector>

#include "app/window/context.h"
#include "app/window/win/com.h"

namespace texmint::app {

struct SchemeRegistration {
    std::wstring scheme;                        // "texmint"
    std::vector<std::wstring> allowed_origins;  // origins that may fetch from it
    bool treat_as_secure = true;
    bool has_authority = true;  // "texmint://app/...": the host part is the authority
};

// The page's scheme and the asset scheme, both secure with an authority; the asset
// scheme answers the page's origin.
std::vector<SchemeRegistration> scheme_registrations(const SecuritySettings& security);

// An options object with these registrations. The runtime asks it for
// ICoreWebView2EnvironmentOptions4 to read them. `additional_arguments` are passed to the
// browser process as they are.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    std::vector<SchemeRegistration> registrations, std::wstring additional_arguments);

}  // namespace texmint::app
