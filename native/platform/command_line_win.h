// Windows command lines: a child receives one string and splits it itself, by the
// rules of the C runtime (and CommandLineToArgvW). These functions write a list of
// arguments so that those rules give back exactly the same list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace texmint::platform {

// One argument, quoted where needed: an empty one, or one with a space, tab, line
// break or quote, goes in quotes; quotes are escaped with a backslash, and the
// backslashes before a quote or before the closing quote are doubled.
std::wstring quote_argument(std::wstring_view argument);

// The full command line: the program in quotes (its name is read without escapes),
// then each argument quoted, separated by single spaces.
std::wstring command_line(std::wstring_view program, const std::vector<std::wstring>& arguments);

}  // namespace texmint::platform
