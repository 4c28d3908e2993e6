/*
 * Sends button presses, back keys, touches and tilt straight to the results pop-up's handlers and
 * checks what follows. The fixture puts an ordinary level into the static GameSettings fields,
 * idlePopup() opens the pop-up and forces it into its idle state, press() calls the event handler
 * and settle() runs the screen change to its end. Results are read from the ids on the screen
 * stack, the messages on the bus and the pop-up's own fields. Tests that go through several
 * pop-ups call closeAll() before opening the next one, so that each starts from an empty stack.
 */
#include "src/Screens/Results/PopupTestSupport.h"

#include "Database/DatabaseManager.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Host/HostMessageIds.h"

#include <gtest/gtest.h>

using Rururuvo::GameSettings;
using Rururuvo::Screen_Popup;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

class PopupButtonsTest : public ScreensTest::PopupContentTest {
protected:
    // An ordinary level of LP_ONE whose next level is open.
    void SetUp() override
    {
        // The GameSettings fields below are static and outlive a test, so they are written anew
        // here; the table test overwrites the level and pack names for each row.
        PopupContentTest::SetUp();
        openPackDatabase();
        GameSettings::currentLevelPackName = "LP_ONE";
        GameSettings::currentLevelName = "LN_ONE_1";
        GameSettings::currentLevelIndex = 0;
    }

    // Opened over a plain screen and moved on to the idle state.
    Screen_Popup* idlePopup(const PropertyList& keys = results(3))
    {
        Screen_Popup* popup = openPopup(keys);
        // State 7 is the idle state in which the buttons act. Writing it directly skips the
        // opening sequence, so the widgets are pressed without waiting for it. A null pop-up is
        // handed on for the caller's ASSERT_NE to report.
        if (popup)
            popup->mState = 7;
        return popup;
    }

    static void press(Screen_Popup* popup, int id)
    {
        // The handler gets a default action result and the widget with that id, so no touch
        // position or hit test is involved.
        popup->handleEvent(id, Torvane::Widget::WidgetActionRet(), popup->mWidgetMgr->getWidget(id));
    }

    // The fade of a stack change is over after this.
    static void settle() { frames(60); }

    // The count covers whatever the bus has recorded since its messages were last cleared, so
    // checks later in a test see the requests of earlier steps too.
    int interstitials() const { return bus->count(Rururuvo::MID_ShowLoadedInterstitial); }
};

TEST_F(PopupButtonsTest, BackKeyAndNextLeadWhereTheLevelBelongs)
{
    // The rows pin the order in which the rules win. The first has a challenge id, the credits
    // level, a bonus pack and both flags set, and must still lead to the challenges. The secret
    // level sits in LP_BONUS_TOLVEK, which for the bonus row leads to the challenges, yet it must
    // reach the main menu. Only the secret and the ordinary level ask for an interstitial.
    const struct {
        const char* name;
        int challenge;
        const char* level;
        const char* pack;
        bool secret;
        bool bonus;
        unsigned int screen;
        int interstitial;
    } cases[] = {
        {"challenge over every other row", 3, "LN_VNT3", "LP_BONUS", true, true, Rururuvo::ST_Challenges, 0},
        {"credits level", -1, "LN_VNT3", "LP_BONUS", false, true, Rururuvo::ST_Credits, 0},
        {"secret level", -1, "LN_S", "LP_BONUS_TOLVEK", true, false, Rururuvo::ST_MainMenu, 1},
        {"Tolvek bonus pack", -1, "LN_B", "LP_BONUS_TOLVEK", false, true, Rururuvo::ST_Challenges, 0},
        {"bonus pack", -1, "LN_B", "LP_BONUS", false, true, Rururuvo::ST_Collectibles, 0},
        {"Draskel bonus pack", -1, "LN_B", "LP_BONUS_DRASKEL", false, true, Rururuvo::ST_Collectibles, 0},
        {"other bonus pack", -1, "LN_B", "LP_BONUS_OTHER", false, true, Rururuvo::ST_LevelSelect, 0},
        {"ordinary level", -1, "LN_ONE_1", "LP_ONE", false, false, Rururuvo::ST_LevelSelect, 1},
    };
    // The back key is tried on eight rows and the next button on seven, since the ordinary level
    // is skipped there.
    for (bool byNextButton : {false, true}) {
        for (const auto& c : cases) {
            // The next button of an ordinary level goes on to the next level instead.
            if (byNextButton && !c.bonus && !c.secret && c.challenge < 0)
                continue;
            const std::string name = std::string(c.name) + (byNextButton ? " (next)" : " (back)");
            GameSettings::currentLevelName = c.level;
            GameSettings::currentLevelPackName = c.pack;
            GameSettings::currentLevelIsSecret = c.secret;
            GameSettings::currentLevelIsBonus = c.bonus;
            // Without this the interstitial requests of earlier rows would be added to this row's
            // count.
            bus->messages.clear();
            PropertyList keys = results(3);
            // An id of -1 stands for no challenge, and the skip above treats values below 0 the
            // same way.
            keys.setValueForKey("ChallengeID", Property(c.challenge));
            Screen_Popup* popup = idlePopup(keys);
            ASSERT_NE(popup, nullptr) << name;
            if (byNextButton)
                press(popup, 1);
            else
                popup->backKeyPressed();
            // A second back press finds the latch set.
            popup->backKeyPressed();
            settle();
            // The destination is the whole stack: both the pop-up and the plain screen under it
            // are gone.
            EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{c.screen})) << name;
            EXPECT_EQ(interstitials(), c.interstitial) << name;
            closeAll();
        }
    }
}

// Widget 3 puts a screen over the pop-up instead of replacing it, so the same pop-up can come back
// and be pressed again. Its second exit must not post a second request.
TEST_F(PopupButtonsTest, TheInterstitialIsAskedForOnce)
{
    Screen_Popup* popup = idlePopup();
    ASSERT_NE(popup, nullptr);
    press(popup, 3);
    settle();
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{3, Rururuvo::ST_Popup, Rururuvo::ST_Collectibles}));
    EXPECT_EQ(interstitials(), 1);

    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    // The same object has to be on top again, because what is tested is the memory it kept of the
    // first request.
    ASSERT_EQ(Torvane::ScreenManager::peekTop(), popup);
    press(popup, 1);
    EXPECT_EQ(popup->mState, 8) << "the next level is open";
    EXPECT_EQ(interstitials(), 1);
}

// The first of replay and next wins. Replay sets mReplayRequested and leaves mExitLeft false, next
// does the opposite, and a later press of either changes neither flag nor the running timer.
TEST_F(PopupButtonsTest, AnExitOnceChosenIsNotChosenAgain)
{
    Screen_Popup* popup = idlePopup();
    ASSERT_NE(popup, nullptr);
    press(popup, 0);
    EXPECT_EQ(popup->mState, 8);
    EXPECT_TRUE(popup->mIsExiting);
    EXPECT_TRUE(popup->mReplayRequested);
    EXPECT_FALSE(popup->mExitLeft);
    frames(5);
    // The timer is sampled a few frames into the exit, where a press that began the exit anew
    // would show up as a jump. No frame runs between the presses, so the value has to stay equal.
    const float timer = popup->mStateTimer;
    for (int id : {0, 1}) {
        press(popup, id);
        EXPECT_TRUE(popup->mReplayRequested) << id;
        EXPECT_FALSE(popup->mExitLeft) << id;
        EXPECT_FLOAT_EQ(popup->mStateTimer, timer) << id;
    }
    popup->backKeyPressed();
    EXPECT_FALSE(popup->mLeaving) << "the back key is dead while exiting";
    EXPECT_EQ(interstitials(), 1);
    closeAll();

    // The same rule in the other order: replay pressed after next must not turn the exit into a
    // replay.
    popup = idlePopup();
    press(popup, 1);
    EXPECT_FALSE(popup->mReplayRequested);
    EXPECT_TRUE(popup->mExitLeft) << "the next level leaves to the left";
    press(popup, 0);
    EXPECT_FALSE(popup->mReplayRequested);
}

TEST_F(PopupButtonsTest, NextToALockedLevelOpensTheLevelChooser)
{
    // LN_ONE_2 follows the fixture's LN_ONE_1. Locking it before the pop-up opens removes the
    // level that next would otherwise start.
    Torvane::DatabaseManager::updateEntry("LevelInfo", "Unlocked = 0, Type = 2", "Name = ?",
                                          Torvane::DatabaseValues{std::string("LN_ONE_2")});
    Screen_Popup* popup = idlePopup();
    ASSERT_NE(popup, nullptr);
    press(popup, 1);
    // With no level to go on to, the pop-up leaves through a screen change and not through its own
    // exit state 8.
    EXPECT_FALSE(popup->mIsExiting);
    settle();
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{Rururuvo::ST_LevelSelect}));
    EXPECT_EQ(interstitials(), 1);
}

// Replay and next are ignored once state 8 is reached, but the buttons that lead to another screen
// still work. Widgets 2 and 291 replace the whole stack, while 3 adds a screen over the pop-up.
TEST_F(PopupButtonsTest, ScreenButtonsStillActWhileExiting)
{
    const struct {
        int widget;
        std::vector<unsigned int> stack;
    } cases[] = {
        {2, {Rururuvo::ST_LevelSelect}},
        {3, {3, Rururuvo::ST_Popup, Rururuvo::ST_Collectibles}},
        {291, {Rururuvo::ST_LevelSelect}},
    };
    for (const auto& c : cases) {
        Screen_Popup* popup = idlePopup();
        ASSERT_NE(popup, nullptr);
        press(popup, 0);
        ASSERT_EQ(popup->mState, 8);
        press(popup, c.widget);
        settle();
        EXPECT_EQ(ScreensTest::stackIds(), c.stack) << c.widget;
        closeAll();
    }
}

TEST_F(PopupButtonsTest, NoButtonActsBeforeTheIdleState)
{
    for (int state : {0, 1, 3, 4, 5, 6}) {
        Screen_Popup* popup = openPopup(results(3));
        ASSERT_NE(popup, nullptr);
        popup->mState = state;
        // Opening the pop-up may post messages of its own, so the presses are measured against the
        // count after it.
        const size_t messages = bus->messages.size();
        for (int id : {0, 1, 2, 3, 291, 500})
            press(popup, id);
        // This is checked before a frame runs, because an update may move the state on by itself.
        // The frame that follows gives a wrongly requested screen change the chance to show in the
        // stack.
        EXPECT_EQ(popup->mState, state);
        EXPECT_FALSE(popup->mIsExiting) << state;
        EXPECT_FALSE(popup->mLikePending) << state;
        EXPECT_EQ(bus->messages.size(), messages) << state;
        frames(1);
        EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{3, Rururuvo::ST_Popup})) << state;
        closeAll();
    }
}

TEST_F(PopupButtonsTest, TheTolvekSpotlightFollowsTheFingerInsideTheMiddle)
{
    PropertyList keys = results(3);
    keys.setValueForKey("IsTolvek", Property(1));
    Screen_Popup* popup = openPopup(keys);
    ASSERT_NE(popup, nullptr);
    // The start is (160, 331.2) on the 320 by 480 screen. The expected values keep the spotlight
    // within 64 to 256 across and 96 to 384 down, a fifth of the screen from each edge: 160 + 500
    // = 660 ends at 256, and 331.2 - 1000 ends at 96.
    const Torvane::Vector2 start(160.0f, 0.69f * 480.0f);
    const struct {
        Torvane::Vector2 drag;
        Torvane::Vector2 expected;
    } cases[] = {
        {{10.0f, -20.0f}, {170.0f, start.y - 20.0f}},
        {{500.0f, 0.0f}, {256.0f, start.y}},
        {{-500.0f, 5.0f}, {64.0f, start.y + 5.0f}},
        {{3.0f, 1000.0f}, {163.0f, 384.0f}},
        {{0.0f, -1000.0f}, {160.0f, 96.0f}},
    };
    for (const auto& c : cases) {
        // Each row starts from the same place, otherwise the drags would add up.
        popup->mSpotlightPos = start;
        const Torvane::Vector2 from(100.0f, 100.0f);
        // The finger begins at (100, 100), away from the spotlight: only the distance it moved
        // counts, so the spotlight does not jump to the finger.
        popup->touchMoved(0, from + c.drag, from);
        EXPECT_FLOAT_EQ(popup->mSpotlightPos.x, c.expected.x) << c.drag.x << "," << c.drag.y;
        EXPECT_FLOAT_EQ(popup->mSpotlightPos.y, c.expected.y) << c.drag.x << "," << c.drag.y;
    }
}

TEST_F(PopupButtonsTest, TiltSwaysEveryCurtainInUse)
{
    const struct {
        const char* layoutKey;
        int curtains;
    } layouts[] = {{"", 1}, {"IsMystery", 2}};
    for (const auto& layout : layouts) {
        PropertyList keys = results(3);
        if (*layout.layoutKey)
            keys.setValueForKey(layout.layoutKey, Property(1));
        Screen_Popup* popup = openPopup(keys);
        ASSERT_NE(popup, nullptr);
        const float before = popup->mCurtains[1].mSidewaysGravityRatio;
        // Tilting both ways shows that the ratio is set and not summed: after 0.125 the second
        // call must give -0.125, where adding would give 0.
        for (float x : {1.0f, -1.0f}) {
            popup->accelerometerChanged(x, -1.0f, 0.5f);
            for (int i = 0; i < layout.curtains; ++i)
                EXPECT_FLOAT_EQ(popup->mCurtains[i].mSidewaysGravityRatio, 0.125f * x) << layout.layoutKey << i;
        }
        if (layout.curtains == 1) {
            EXPECT_FLOAT_EQ(popup->mCurtains[1].mSidewaysGravityRatio, before) << "an unused curtain stays";
        }
        closeAll();
    }
}

// An exit cuts a live particle's remaining life to 0.125 s times the share it had left, and leaves
// a removed particle's slot untouched.
TEST_F(PopupButtonsTest, AnExitFadesTheLiveParticlesOut)
{
    Screen_Popup* popup = idlePopup();
    ASSERT_NE(popup, nullptr);
    Torvane::ParticleSet& set = *popup->mAmbientParticles;
    for (int i = 0; i < set.mNumParticles; ++i)
        set.removeParticle(i);
    // addParticle() reports the slot it used through its last argument, and these indices later
    // address mParticles directly.
    int aged = -1;
    int dead = -1;
    set.addParticle(1.0f, Torvane::Vector2(), Torvane::Vector2(), 0.0f, Torvane::Vector2(4.0f, 4.0f), Torvane::Vector2(),
                    Torvane::Vector2(), 2.0f, 0.0f, 0, aged);
    set.addParticle(1.0f, Torvane::Vector2(), Torvane::Vector2(), 0.0f, Torvane::Vector2(4.0f, 4.0f), Torvane::Vector2(),
                    Torvane::Vector2(), 2.0f, 0.0f, 0, dead);
    // The particles live 2 s, so 0.5 s or a quarter remains, which the exit turns into 0.125 *
    // 0.25 = 0.03125 s. The effect particle is added after this step, has its full life left and
    // therefore gets the whole 0.125 s.
    set.updateParticles(1.5f);
    set.removeParticle(dead);
    // This has to be a copy, since a reference would compare the slot with itself after the exit.
    const Torvane::Particle deadBefore = set.mParticles[static_cast<size_t>(dead)];
    int effect = -1;
    popup->mEffectParticles->addParticle(1.0f, Torvane::Vector2(), Torvane::Vector2(), 0.0f, Torvane::Vector2(1.0f, 1.0f),
                                         Torvane::Vector2(), Torvane::Vector2(), 0.8f, 0.0f, 0, effect);

    press(popup, 0);
    const Torvane::Particle& fading = set.mParticles[static_cast<size_t>(aged)];
    EXPECT_FLOAT_EQ(fading.mLifetime, 0.125f * 0.25f) << "a quarter of its life was left";
    EXPECT_FLOAT_EQ(fading.mFadeOutTime, 0.25f);
    EXPECT_FLOAT_EQ(popup->mEffectParticles->mParticles[static_cast<size_t>(effect)].mLifetime, 0.125f);
    EXPECT_FLOAT_EQ(set.mParticles[static_cast<size_t>(dead)].mLifetime, deadBefore.mLifetime);
    EXPECT_FLOAT_EQ(set.mParticles[static_cast<size_t>(dead)].mFadeOutTime, deadBefore.mFadeOutTime);
    frames(9);
    EXPECT_EQ(popup->mEffectParticles->mNumParticles, 0) << "gone within 0.125 s";
}

TEST_F(PopupButtonsTest, TheMysteryStageFallsAwayWithTheUncovering)
{
    PropertyList keys = results(1);
    keys.setValueForKey("IsMystery", Property(1));
    Screen_Popup* popup = openPopup(keys);
    ASSERT_NE(popup, nullptr);
    Torvane::Widget* stage = popup->mWidgetMgr->getWidget(200);
    ASSERT_NE(stage, nullptr);
    // The translation is the stage's offset from its panel's resting place, here (4, 10).
    stage->setLocalPosition(popup->mMysteryPanelPos + Torvane::Vector2(4.0f, 10.0f));
    EXPECT_EQ(popup->getStageTranslation(), Torvane::Vector2(4.0f, 10.0f));
    popup->mLevelReady = true;
    // At 0.8 s the fall is half done: y goes from 10 towards 720 and stands at 10 + 710 * 0.5 =
    // 365, while x keeps its 4.
    popup->mStateTimer = 0.8f;
    EXPECT_FLOAT_EQ(popup->getStageTranslation().x, 4.0f);
    EXPECT_FLOAT_EQ(popup->getStageTranslation().y, 10.0f + (720.0f - 10.0f) * 0.5f);
    closeAll();

    popup = openPopup(results(1));
    EXPECT_EQ(popup->getStageTranslation(), Torvane::Vector2()) << "no stage in the standard layout";
}

} // namespace
