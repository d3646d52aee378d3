// The command line: the program's own argument lists, texconv spellings, and rejected input.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "options.h"

namespace texmint::engine {
namespace {

TEST(CommandLine, AcceptsTheConversionArgumentList) {
    auto parsed =
        parse_command_line({"-ft", "dds", "-f", "BC3_UNORM", "-if", "CUBIC", "-m", "0", "-w",
                            "2048", "-h", "1024", "-y", "-o", "/work dir", "/mods/car/paint.png"});
    ASSERT_TRUE(parsed) << parsed.error();
    const Options& o = parsed->options;
    EXPECT_EQ(o.file_type, FileType::kDds);
    EXPECT_EQ(o.format, PixelFormat::kBC3);
    EXPECT_EQ(o.filter, Filter::kCubic);
    EXPECT_EQ(o.mip_levels, 0u);
    EXPECT_EQ(o.size.width, 2048u);
    EXPECT_EQ(o.size.height, 1024u);
    EXPECT_FALSE(o.size.power_of_two);
    EXPECT_TRUE(o.overwrite);
    EXPECT_EQ(o.output_dir, std::filesystem::path("/work dir"));
    ASSERT_EQ(o.files.size(), 1u);
    EXPECT_EQ(o.files[0], std::filesystem::path("/mods/car/paint.png"));
}

TEST(CommandLine, AcceptsThePreviewArgumentList) {
    auto parsed = parse_command_line({"-ft", "png", "-y", "-o", "/tmp/p", "a.dds"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->options.file_type, FileType::kPng);
    EXPECT_FALSE(parsed->options.size.width);
}

TEST(CommandLine, MatchesNamesAndValuesInAnyCase) {
    auto parsed =
        parse_command_line({"-FT", "DDS", "-f", "bc1_unorm", "-IF", "point", "-POW2", "x.tga"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->options.format, PixelFormat::kBC1);
    EXPECT_EQ(parsed->options.filter, Filter::kPoint);
    EXPECT_TRUE(parsed->options.size.power_of_two);
}

TEST(CommandLine, DoubleDashEndsOptions) {
    auto parsed = parse_command_line({"-y", "--", "-w", "-odd name.png"});
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_EQ(parsed->options.files.size(), 2u);
    EXPECT_EQ(parsed->options.files[1], std::filesystem::path("-odd name.png"));
}

TEST(CommandLine, HelpAndVersion) {
    EXPECT_EQ(parse_command_line({"--help"})->action, Action::kHelp);
    EXPECT_EQ(parse_command_line({"--version"})->action, Action::kVersion);
}

TEST(CommandLine, ThreadOptions) {
    auto parsed = parse_command_line({"-SingleProc", "-bc", "X", "a.png"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->options.threads, 1u);
    EXPECT_EQ(parsed->options.colour_search, bc::ColourSearch::kExhaustive);
    EXPECT_EQ(parse_command_line({"a.png"})->options.colour_search, bc::ColourSearch::kFast);
}

TEST(CommandLine, MipmapOptions) {
    struct Case {
        std::vector<std::string> arguments;
        bool linear_light, normal_map;
        std::optional<float> reference;
    };
    for (const Case& c : {Case{{"a.png"}, false, false, std::nullopt},
                          Case{{"-SRGB", "a.png"}, true, false, std::nullopt},
                          Case{{"-nmap-mips", "a.png"}, false, true, std::nullopt},
                          Case{{"-keepcoverage", "0.5", "-srgb", "a.png"}, true, false, 0.5f},
                          Case{{"-keepcoverage", "1", "-nmap-mips", "a.png"}, false, true, 1.0f},
                          Case{{"-keepcoverage", ".25", "a.png"}, false, false, 0.25f}}) {
        auto parsed = parse_command_line(c.arguments);
        ASSERT_TRUE(parsed) << parsed.error();
        const MipSettings& mips = parsed->options.mips;
        EXPECT_EQ(mips.linear_light, c.linear_light) << c.arguments[0];
        EXPECT_EQ(mips.normal_map, c.normal_map) << c.arguments[0];
        EXPECT_EQ(mips.coverage_reference, c.reference) << c.arguments[0];
        EXPECT_EQ(mips.plain(), c.arguments.size() == 1) << c.arguments[0];
    }
}

TEST(CommandLine, EngineLineNamesTheOptionsOfItsOwn) {
    EXPECT_EQ(engine_line(), "Quillmoor Texmint engine options: -srgb -nmap-mips -keepcoverage");
    for (const char* name : {"-srgb", "-nmap-mips"}) {
        EXPECT_TRUE(parse_command_line({name, "a.png"})) << name;
    }
}

TEST(Usage, ListsEveryValueTheParserAccepts) {
    const std::string usage = usage_text();
    for (auto names : {pixel_format_names(), filter_names()}) {
        for (std::string_view name : names) {
            EXPECT_NE(usage.find(name), std::string::npos) << name;
            EXPECT_TRUE(parse_command_line({"-f", std::string(name), "a.png"}) ||
                        parse_command_line({"-if", std::string(name), "a.png"}))
                << name;
        }
    }
    const std::string engine = engine_line();
    for (const char* text : {"-singleproc", "TEXCONV_THREADS", "(default FANT)", "-bc x", "-srgb",
                             "-nmap-mips", "-keepcoverage <ref>", engine.c_str()}) {
        EXPECT_NE(usage.find(text), std::string::npos) << text;
    }
}

TEST(ThreadsForRun, TheLowerLimitWinsAndNeverAboveTheCores) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    Options options;
    struct Case {
        unsigned option;
        const char* variable;
        unsigned expected;
        bool warns;
    };
    for (const Case c :
         {Case{0, nullptr, cores, false}, Case{0, "1", 1, false}, Case{0, "1000", cores, false},
          Case{1, "4", 1, false}, Case{0, "0", cores, true}, Case{0, "two", cores, true},
          Case{0, "", cores, true}, Case{1, "x", 1, true}}) {
        options.threads = c.option;
        std::ostringstream warnings;
        EXPECT_EQ(threads_for_run(options, c.variable, warnings), c.expected)
            << (c.variable ? c.variable : "unset");
        EXPECT_EQ(!warnings.str().empty(), c.warns) << warnings.str();
    }
}

struct Rejected {
    friend void PrintTo(const Rejected& c, std::ostream* os) { *os << c.arguments.size(); }
    std::vector<std::string> arguments;
    std::string says;
};

class RejectedCommandLine : public ::testing::TestWithParam<Rejected> {};

TEST_P(RejectedCommandLine, NamesTheProblem) {
    auto parsed = parse_command_line(GetParam().arguments);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().find(GetParam().says), std::string::npos) << parsed.error();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RejectedCommandLine,
    ::testing::Values(
        Rejected{{"-q", "a.png"}, "unknown option \"-q\""},
        Rejected{{"-ft", "jpg", "a.png"}, "\"jpg\" for -ft"},
        Rejected{{"-f", "BC7_UNORM", "a.png"}, "\"BC7_UNORM\" for -f"},
        Rejected{{"-f", "BC1_UNORM_SRGB", "a.png"}, "for -f"},
        Rejected{{"-if", "LANCZOS", "a.png"}, "\"LANCZOS\" for -if"},
        Rejected{{"-m", "-1", "a.png"}, "for -m"}, Rejected{{"-m", "99", "a.png"}, "for -m"},
        Rejected{{"-w", "0", "a.png"}, "for -w"}, Rejected{{"-bc", "q", "a.png"}, "\"q\" for -bc"},
        Rejected{{"-w", "12px", "a.png"}, "for -w"}, Rejected{{"-h", "16385", "a.png"}, "for -h"},
        Rejected{{"-w", "", "a.png"}, "for -w"}, Rejected{{"a.png", "-o"}, "-o needs a value"},
        Rejected{{"-y"}, "no input files"}, Rejected{{}, "no input files"},
        Rejected{{"-keepcoverage", "1.5", "a.png"}, "\"1.5\" for -keepcoverage"},
        Rejected{{"-keepcoverage", "half", "a.png"}, "for -keepcoverage: expected a number"},
        Rejected{{"-keepcoverage", "-0.1", "a.png"}, "for -keepcoverage"},
        Rejected{{"a.png", "-keepcoverage"}, "-keepcoverage needs a value"},
        Rejected{{"-srgb", "-nmap-mips", "a.png"}, "-srgb and -nmap-mips exclude each other"}));

}  // namespace
}  // namespace texmint::engine
