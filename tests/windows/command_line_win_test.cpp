// Quoting of a child's command line, checked against the system's own parser.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line_win.h"

namespace texmint::platform {
namespace {

// The arguments CommandLineToArgvW reads from `line`, the program left out.
std::vector<std::wstring> parse(const std::wstring& line) {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> arguments;
    for (int i = 1; i < count; ++i) arguments.emplace_back(argv[i]);
    LocalFree(argv);
    return arguments;
}

TEST(QuoteArgument, QuotesOnlyWhereNeeded) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"-y", L"-y"},
        {L"BC1_UNORM", L"BC1_UNORM"},
        {L"C:\\mods\\paint.png", L"C:\\mods\\paint.png"},
        {L"C:\\dir\\", L"C:\\dir\\"},  // unquoted backslashes are literal
        {L"", L"\"\""},
        {L"C:\\my mods\\paint.png", L"\"C:\\my mods\\paint.png\""},
        {L"C:\\my mods\\", L"\"C:\\my mods\\\\\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"tab\there", L"\"tab\there\""},
    };
    for (const auto& [argument, quoted] : cases) {
        EXPECT_EQ(quote_argument(argument), quoted);
    }
}

TEST(CommandLine, SystemParserGivesBackEveryArgument) {
    const std::vector<std::wstring> arguments = {L"-f",
                                                 L"BC3_UNORM",
                                                 L"C:\\my mods\\car\\paint.png",
                                                 L"C:\\trailing\\",
                                                 L"C:\\trailing space\\",
                                                 L"\\\\",
                                                 L"\"",
                                                 L"\"\"",
                                                 L"a\\\\\"b",
                                                 L"",
                                                 L" ",
                                                 L"caf\u00e9 \u6f22",
                                                 L"x\\\\\\",
                                                 L"end"};
    const auto line = command_line(L"C:\\Program Files\\Texmint\\texconv.exe", arguments);
    EXPECT_EQ(parse(line), arguments);
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_GT(count, 0);
    EXPECT_STREQ(argv[0], L"C:\\Program Files\\Texmint\\texconv.exe");
    LocalFree(argv);
}

}  // namespace
}  // namespace texmint::platform
