#include "app/window/call_limits.h"

#include <string>

namespace texmint::app {

Status check_call_limits(std::string_view text) {
    if (text.size() > kMaxCallBytes) {
        return make_error("The program received a call it cannot read: it is larger than " +
                          std::to_string(kMaxCallBytes / (1024 * 1024)) + " MiB.");
    }
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                break;
            case '[':
            case '{':
                if (++depth > kMaxCallDepth) {
                    return make_error(
                        "The program received a call it cannot read: it is nested deeper "
                        "than " +
                        std::to_string(kMaxCallDepth) + " levels.");
                }
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
    return Done{};
}

}  // namespace texmint::app
