/*
 * Checks how an argument list becomes options: parseCommandLine takes the arguments without the
 * program name and returns a result whose ok flag says whether its options stand, with error
 * telling why not. The cases cover a line that mixes many options, malformed input, the help text
 * and the form in which folder paths come back. They share no state but the process's working
 * folder, which the last case reads to build what it expects.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

using namespace Rururuvo::Desktop;

TEST(CommandLine, AcceptsEveryOption)
{
    // --open is given twice: its addresses are gathered in the order given, where the other
    // options hold one value each.
    const CommandLineResult r = parseCommandLine({"--frames", "30", "--screenshot", "/tmp/x.png", "--fixed-dt",
                                                  "0.016", "--content", "/c", "--user-dir", "/u", "--cloud-dir", "/s", "--dev-dir", "/d", "--mute", "--open",
                                                  "a://b:c", "--open", "d://e:f"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.frames, 30);
    EXPECT_EQ(r.options.screenshotPath, "/tmp/x.png");
    EXPECT_DOUBLE_EQ(r.options.fixedDt, 0.016);
    EXPECT_EQ(r.options.contentDir, "/c");
    EXPECT_EQ(r.options.userDir, "/u");
    EXPECT_EQ(r.options.cloudDir, "/s");
    EXPECT_EQ(r.options.devDir, "/d");
    EXPECT_TRUE(r.options.mute);
    EXPECT_EQ(r.options.openAddresses, (std::vector<std::string>{"a://b:c", "d://e:f"}));
    EXPECT_FALSE(r.options.showHelp);
}

TEST(CommandLine, RefusesBadInputWithAHint)
{
    // Numbers must be read to their end (12x is refused) and fit their range: 99999999999 is
    // beyond a 32-bit int, and a step of 5 is refused as well as 0. An empty folder or address
    // counts as a missing one.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"}, {"--frames"}, {"--frames", "-3"}, {"--frames", "12x"}, {"--frames", "99999999999"},
        {"--fixed-dt", "0"}, {"--fixed-dt", "abc"}, {"--fixed-dt", "5"}, {"--screenshot"}, {"--content", ""},
        {"--user-dir"}, {"--cloud-dir"}, {"--cloud-dir", ""}, {"--dev-dir"}, {"--dev-dir", ""}, {"-x"}, {"--open"}, {"--open", ""},
    };
    for (const auto& arguments : bad) {
        const CommandLineResult r = parseCommandLine(arguments);
        EXPECT_FALSE(r.ok) << arguments[0];
        EXPECT_NE(r.error.find("--help"), std::string::npos) << r.error;
    }
}

TEST(CommandLine, HelpListsTheOptions)
{
    const std::string help = commandLineHelp("rururuvo");
    for (const char* option : {"--help", "--version", "--content", "--user-dir", "--cloud-dir", "--dev-dir", "--frames",
                               "--screenshot", "--fixed-dt", "--mute", "--open"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(CommandLine, FoldersAreMadeAbsoluteAgainstTheWorkingFolder)
{
    const std::string here = std::filesystem::current_path().string();
    // Dots and doubled slashes are folded in the text of the path, so a/../b gives here/b although
    // no folder a is made. A closing slash is dropped, except where it is the root itself.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"u9", here + "/u9"},       {"./u9/", here + "/u9"}, {"a/../b", here + "/b"},
        {"/abs/dir", "/abs/dir"},   {"/abs//x/./", "/abs/x"}, {"/", "/"},
    };
    for (const auto& [given, expected] : cases) {
        const CommandLineResult r = parseCommandLine(
            {"--content", given, "--user-dir", given, "--cloud-dir", given, "--dev-dir", given, "--screenshot", "s.png"});
        ASSERT_TRUE(r.ok) << r.error;
        for (const std::string& folder : {r.options.contentDir, r.options.userDir, r.options.cloudDir, r.options.devDir})
            EXPECT_EQ(folder, expected) << given;
        EXPECT_EQ(r.options.screenshotPath, "s.png") << "a file, not a folder: left as given";
    }
    EXPECT_TRUE(parseCommandLine({}).options.userDir.empty()) << "an absent folder stays absent";
    EXPECT_NE(commandLineHelp("rururuvo").find("absolute"), std::string::npos);
}
