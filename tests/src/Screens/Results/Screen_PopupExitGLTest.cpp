#include "src/Screens/Level/WaterTestEndFixture.h"

#include "Screens/Base/ScreenTypes.h"
#include "Screens/Results/Screen_Popup.h"

using LevelEndSupport::LevelEndTest;
using Rururuvo::Screen_Popup;

namespace {

// A won level with the real results pop-up over it.
class PopupExitTest : public LevelEndTest {
protected:
    void SetUp() override
    {
        LevelEndTest::SetUp();
        Screen_Popup::resetStatics();
        ScreensTest::screenMakers()[Rururuvo::ST_Popup] = [] { return new Screen_Popup(); };
    }

    void TearDown() override
    {
        Screen_Popup::resetStatics();
        LevelEndTest::TearDown();
    }

    // Steps frames until `done` holds; the seconds that took, or -1.
    template <typename Condition> static float secondsUntil(Condition done, float limit)
    {
        const float dt = 1.0f / 60.0f;
        for (float t = dt; t < limit; t += dt) {
            Torvane::ScreenManager::update(dt);
            if (done())
                return t;
        }
        return -1.0f;
    }
};

// Leaving the results replays the level under the closed curtain a quarter
// second later, opens the curtain a quarter second after the new world has
// loaded, and takes the pop-up away 0.55 s after the curtain has opened,
// leaving the level in play.
TEST_F(PopupExitTest, ExitReplaysUnderTheCurtainThenUncoversTheLevel)
{
    playerDatabase();
    ASSERT_NE(play("wins_alone"), nullptr);
    Rururuvo::Screen_WaterTest* level = screen;
    win(1);
    ASSERT_GT(secondsUntilPushed(Rururuvo::ST_Popup, 5.0f), 0.0f);
    auto* popup = dynamic_cast<Screen_Popup*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(popup, nullptr);
    ASSERT_GT(secondsUntil([&] { return popup->mState == 7; }, 10.0f), 0.0f) << "the results never idled";

    popup->startExiting();
    const float replay = secondsUntil([&] { return level->mReplayPending; }, 2.0f);
    EXPECT_NEAR(replay, 0.25f, 1.5f / 60.0f);
    const float loaded = secondsUntil([&] { return level->finishedLoading(); }, 5.0f);
    ASSERT_GE(loaded, 0.0f) << "the replayed level never finished loading";
    const float curtain = secondsUntil([&] { return popup->mExitCurtainStarted; }, 2.0f);
    // A frame or two passes between the level's load and the pop-up seeing it.
    EXPECT_NEAR(curtain, 0.25f, 4.0f / 60.0f);
    const float opened = secondsUntil([&] { return popup->mCurtainMoves[0].mDirection == 0; }, 5.0f);
    ASSERT_GE(opened, 0.0f);
    const float popped = secondsUntil([&] { return Torvane::ScreenManager::peekTop() == level; }, 2.0f);
    EXPECT_NEAR(popped, 0.55f, 2.5f / 60.0f);
    EXPECT_EQ(Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_Popup), nullptr);
    EXPECT_TRUE(level->finishedLoading());
    EXPECT_FALSE(level->mIsDrawPause);
}

} // namespace
