// The shell operations the page of window "main" may call, named "facility|operation".
// Everything not granted here is refused, in particular every operation that changes or
// creates windows and web views.
#pragma once

#include <span>
#include <string_view>

#include "platform/result.h"

namespace texmint::app {

// The label of the program's only window, to which the permissions below are granted.
inline constexpr std::string_view kMainWindowLabel = "main";

// The granted operations, in "facility|operation" form.
std::span<const std::string_view> granted_operations();

// Done when window "main" may call `operation`; otherwise the error the page receives,
// naming the operation. Names are compared exactly.
Status check_permission(std::string_view operation);

// True when `name` has the form of a shell operation ("facility|operation").
bool is_shell_operation(std::string_view name);

}  // namespace texmint::app
