/*
 * Checks how a level address handed to PushCommand::Parse turns into screen operations. Setup
 * opens a fixture player database, registers the recording screens and then initialises the
 * handler between PushCommand::Reset and OnGameLoaded. Each case builds a settled screen stack,
 * parses one address and reads back what is waiting in ScreenManager::mPrepList, because the test
 * commits nothing after the parse. The managers hold static state, so it is reset both before and
 * after a test.
 */
#include "Game/PushLevelHandler.h"

#include "src/PlayerData/PlayerDatabaseTestSupport.h"
#include "Torvane/ScreenManagement/RecordingScreen.h"

#include "Game/GameSettings.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::PushLevelHandler;
using Torvane::ScreenManager;

namespace {

// The flow fixture's levels; screens 1 to 9 exist as recording screens, the
// level screens that goPlayLevel queues stay queued for inspection.
class PushLevelHandlerTest : public TestSupport::PlayerDatabaseTest {
protected:
    void SetUp() override
    {
        PlayerDatabaseTest::SetUp();
        openPlayerDatabase(TestSupport::readFixtureText("db/flow_fixture.sql"));
        Torvane::TextManager::mDictionary[Torvane::LANGUAGE_ENGLISH_NTSC]["LOADING"] = "Loading";
        ScreenManager::reset();
        Torvane::TransitionLoader::reset();
        ScreenManager::addScreenLoader(
            Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&ScreenTestSupport::loadRecordingScreen)), 50);
        Torvane::PushCommand::Reset();
        PushLevelHandler::Initialise();
        Torvane::PushCommand::OnGameLoaded();
    }
    void TearDown() override
    {
        Torvane::PushCommand::Reset();
        ScreenManager::reset();
        Torvane::TransitionLoader::reset();
        PlayerDatabaseTest::TearDown();
    }

    // Replaces what the previous case left with the given screens, bottom first, so {1, 5} ends
    // with 5 on top. The commit and the zero-time update must run before the address is parsed:
    // the refused cases expect an empty queue, so these pushes may not still be waiting in it.
    static void stack(const std::vector<unsigned int>& screens)
    {
        ScreenManager::popAllScreens();
        for (unsigned int screen : screens)
            ScreenManager::pushScreen(screen);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }

    // The queued operations: "pop", "forced pop" or "push <level file>".
    static std::vector<std::string> queued()
    {
        std::vector<std::string> operations;
        for (const auto& operation : ScreenManager::mPrepList) {
            if (operation.operation == ScreenManager::SO_POP)
                operations.push_back("pop");
            else if (operation.operation == ScreenManager::SO_FORCED_POP)
                operations.push_back("forced pop");
            else if (operation.operation == ScreenManager::SO_PUSH)
                operations.push_back("push " + operation.properties["Level"].asString());
        }
        return operations;
    }
};

TEST_F(PushLevelHandlerTest, ALevelCommandLeavesThePausedLevelAndStartsTheNamedOne)
{
    struct Case {
        std::vector<unsigned int> screens;
        const char* address;
        std::vector<std::string> expected;
    };
    // The query and fragment of "a3?x=1#f" do not reach the file name, which stays /Levels/a3.png.
    // Screens {1, 5} need two plain pops before the forced one, while {3} and {4, 2} go straight
    // to the forced pop.
    const Case cases[] = {
        {{1, 5}, "rururuvo://level:a3", {"pop", "pop", "forced pop", "push /Levels/a3.png"}},
        {{3}, "rururuvo://level:a3?x=1#f", {"forced pop", "push /Levels/a3.png"}},
        {{4, 2}, "rururuvo://level:t1", {"forced pop", "push /Levels/t1.png"}},
        // Unlisted: the flow controller refuses it, after the pause menu left.
        {{1, 5}, "rururuvo://level:unlisted", {"pop", "pop"}},
        // Never a path.
        {{1, 5}, "rururuvo://level:a/b", {}},
        {{3}, "rururuvo://level:..", {}},
        {{3}, "rururuvo://level:", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        stack(c.screens);
        // Starts at 2, which is neither of the values expected below, so a command that leaves the
        // storyline alone cannot pass.
        GameSettings::currentStoryline = 2;
        Torvane::PushCommand::Parse(c.address);
        EXPECT_EQ(queued(), c.expected);
        // rfind with position 0 is a starts-with test. Only a case whose last operation is a push
        // has started a level, and only then is the storyline compared: 1 for t1, 0 for a3.
        if (!c.expected.empty() && c.expected.back().rfind("push", 0) == 0) {
            EXPECT_EQ(GameSettings::currentStoryline, std::string(c.address).find("t1") != std::string::npos ? 1 : 0);
        }
    }
}

} // namespace
