// A folder of its own under the temporary directory for the running test. Tests of one
// program run at the same time under ctest -j, so the name carries the test's name.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace texmint::testing_win {

// `label` (any text, to try names beyond ASCII) followed by the suite and test name.
inline std::filesystem::path test_folder(std::wstring_view label) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::wstring name(label);
    name += L' ';
    for (const char c : std::string(info->test_suite_name()) + "." + info->name()) {
        name += static_cast<wchar_t>(c);  // test names are ASCII
    }
    return *platform::temp_directory() / name;
}

}  // namespace texmint::testing_win
