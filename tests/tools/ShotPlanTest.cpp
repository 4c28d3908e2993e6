/*
 * Checks how a command line for taking screenshots is split into ordered steps and the options
 * left for the game. One test parses a long valid line and reads back the steps, their keys and
 * the frame timing; the other feeds short bad lines and compares the exact error text. Both go
 * through parse, which works on the caller's own vector.
 */
#include "ShotPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Rururuvo::Screenshot::ShotPlan;

// Steps keep their order and their keys; the game's own options are left
// for the game, in their order.
TEST(ShotPlanTest, TakesItsStepsAndLeavesTheGameOptions)
{
    // The --key pairs stand after the step that owns them: three follow --screen 7, one follows
    // --only-screen 8 and one follows --message 49.
    std::vector<std::string> arguments = {"--user-dir", "/tmp/u",  "--screen", "7",       "--key",
                                          "Stars=3",    "--key",   "Time=1.5", "--key",   "Title=Rock 2",
                                          "--level",    "/Levels/a", "--skip-show", "--win", "--mystery-side", "--lose-graphics", "--frames",
                                          "40",         "--age",   "0",        "--step-frames", "5",
                                          "--only-screen", "8", "--key", "Level=/Levels/b.png",
                                          "--message", "49", "--key", "downloadProgress=0.4", "--download-alert", "25"};
    ShotPlan plan;
    std::string error;
    ASSERT_TRUE(plan.parse(arguments, error)) << error;
    // parse takes its own options and their values out of the vector, so --frames keeps its 40
    // although steps stood on both sides of it.
    EXPECT_EQ(arguments, (std::vector<std::string>{"--user-dir", "/tmp/u", "--frames", "40"}));
    // --key, --age and --step-frames add no step of their own. A wrong count has to end the test
    // here, because the lines below index up to steps()[8].
    ASSERT_EQ(plan.steps().size(), 9u);
    EXPECT_EQ(plan.steps()[0].kind, ShotPlan::Step::PushScreen);
    EXPECT_FALSE(plan.steps()[0].alone);
    EXPECT_EQ(plan.steps()[0].screenId, 7u);
    const Torvane::PropertyList& keys = plan.steps()[0].keys;
    ASSERT_NE(keys.getValueForKey("Stars"), nullptr);
    EXPECT_EQ(keys.getValueForKey("Stars")->asInt(), 3);
    ASSERT_NE(keys.getValueForKey("Time"), nullptr);
    EXPECT_FLOAT_EQ(keys.getValueForKey("Time")->asFloat(), 1.5f);
    ASSERT_NE(keys.getValueForKey("Title"), nullptr);
    EXPECT_EQ(keys.getValueForKey("Title")->asString(), "Rock 2");
    EXPECT_EQ(plan.steps()[1].kind, ShotPlan::Step::PlayLevel);
    EXPECT_EQ(plan.steps()[1].level, "/Levels/a");
    EXPECT_EQ(plan.steps()[2].kind, ShotPlan::Step::SkipShow);
    EXPECT_EQ(plan.steps()[3].kind, ShotPlan::Step::WinLevel);
    EXPECT_EQ(plan.steps()[4].kind, ShotPlan::Step::MysterySide);
    EXPECT_EQ(plan.steps()[5].kind, ShotPlan::Step::LoseGraphics);
    EXPECT_EQ(plan.steps()[6].kind, ShotPlan::Step::PushScreen);
    EXPECT_TRUE(plan.steps()[6].alone) << "in place of the whole stack";
    EXPECT_EQ(plan.steps()[6].keys.getValueForKey("Level")->asString(), "/Levels/b.png");
    EXPECT_EQ(plan.steps()[7].kind, ShotPlan::Step::SendMessage);
    EXPECT_EQ(plan.steps()[7].number, 49);
    ASSERT_NE(plan.steps()[7].keys.getValueForKey("downloadProgress"), nullptr);
    EXPECT_FLOAT_EQ(plan.steps()[7].keys.getValueForKey("downloadProgress")->asFloat(), 0.4f);
    EXPECT_EQ(plan.steps()[8].kind, ShotPlan::Step::DownloadAlert);
    EXPECT_EQ(plan.steps()[8].number, 25);
    EXPECT_EQ(plan.age(), 0);
    // Nine steps have eight gaps between them, so at 5 frames a step the last one falls 8 * 5 = 40
    // frames after the first.
    EXPECT_EQ(plan.stepFrames(), 5);
    // Boot frames, then one step every five frames; shots must run past the last.
    EXPECT_EQ(plan.lastStepFrame(), plan.firstFrame() + 40);
}

TEST(ShotPlanTest, RefusesMalformedSteps)
{
    // The rows cover a key without an owner, missing or non-numeric values and numbers out of
    // range: 0 is refused as a screen id, while an age is refused only from -1 down, as the test
    // above parses 0.
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"--key", "A=1"}, "--key belongs to the --screen or --message before it"},
        {{"--level", "/Levels/a", "--key", "A=1"}, "--key belongs to the --screen or --message before it"},
        {{"--download-alert", "5", "--key", "A=1"}, "--key belongs to the --screen or --message before it"},
        {{"--message"}, "--message needs a message id"},
        {{"--message", "x"}, "--message needs a message id"},
        {{"--download-alert", "0"}, "--download-alert needs the megabytes offered"},
        {{"--screen", "6", "--key", "=1"}, "--key needs NAME=VALUE"},
        {{"--screen", "6", "--key", "A"}, "--key needs NAME=VALUE"},
        {{"--screen", "6", "--key"}, "--key needs NAME=VALUE"},
        {{"--screen", "six"}, "--screen needs a screen id"},
        {{"--screen", "0"}, "--screen needs a screen id"},
        {{"--screen"}, "--screen needs a screen id"},
        {{"--only-screen", "x"}, "--only-screen needs a screen id"},
        {{"--level", ""}, "--level needs a level file such as /Levels/first_dig"},
        {{"--age", "-1"}, "--age needs an age in years (0 leaves the user folder as it is)"},
        {{"--step-frames", "0"}, "--step-frames needs a whole number of frames"},
        {{"--boot-frames", "x"}, "--boot-frames needs a whole number of frames"},
    };
    for (const auto& c : cases) {
        // parse needs a vector it can change and the table is const, so each case hands over a
        // copy.
        std::vector<std::string> arguments = c.arguments;
        ShotPlan plan;
        std::string error;
        EXPECT_FALSE(plan.parse(arguments, error)) << c.arguments.front();
        EXPECT_EQ(error, c.error);
    }
}
