#include "app/window/permissions.h"

#include <gtest/gtest.h>

namespace texmint::app {
namespace {

TEST(Permissions, GrantsChoosersReadOnlyQueriesAndToggleMaximize) {
    for (const char* operation :
         {"dialog|open", "dialog|save", "dialog|message", "window|inner_size",
          "window|is_maximized", "window|toggle_maximize", "app|version"}) {
        EXPECT_TRUE(check_permission(operation).ok()) << operation;
    }
}

TEST(Permissions, RefusesEverythingElseNamingTheOperation) {
    for (const char* operation :
         {"window|close", "window|set_size", "window|set_min_size", "window|destroy",
          "window|set_fullscreen", "window|maximize", "webview|create", "webview|set_zoom",
          "window|create", "shell|open", "fs|read_file", "Dialog|open", "dialog|OPEN",
          "dialog|open ", "window|"}) {
        const Status status = check_permission(operation);
        ASSERT_FALSE(status.ok()) << operation;
        EXPECT_NE(status.error().find(std::string("\"") + operation + "\""), std::string::npos)
            << status.error();
        EXPECT_NE(status.error().find("\"main\""), std::string::npos) << status.error();
    }
}

TEST(Permissions, NoGrantedOperationChangesWindowsOtherThanToggleMaximize) {
    for (const std::string_view operation : granted_operations()) {
        if (!operation.starts_with("window|")) continue;
        const auto name = operation.substr(7);
        const bool query = name.starts_with("is_") || name.ends_with("_size") ||
                           name.ends_with("_position") || name == "scale_factor" || name == "title";
        EXPECT_TRUE(query || name == "toggle_maximize") << operation;
    }
}

TEST(Permissions, RecognisesTheShapeOfShellOperations) {
    EXPECT_TRUE(is_shell_operation("window|close"));
    EXPECT_FALSE(is_shell_operation("scan_paths"));
    EXPECT_FALSE(is_shell_operation("|close"));
    EXPECT_FALSE(is_shell_operation("window|"));
}

}  // namespace
}  // namespace texmint::app
