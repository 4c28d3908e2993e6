/*
 * Tests the in-app promotion notice by driving its state machine directly and reading its fields.
 * SetUp supplies a small glint animation in memory, creates the presenter and hands it to the
 * notification centre; the tests then mostly call goNotify and update themselves, in steps of 0.25
 * s. The texts depend on the static storyline and flavour in GameSettings, so the tests of the
 * texts set these before goNotify. The button test shows the notice through the centre instead,
 * because it also follows the log message and the screen change after a press.
 */
#include "src/Screens/Notifications/NotificationTestSupport.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Sprite.h"
#include "Screens/Notifications/IAPNotification.h"
#include "Screens/Notifications/NotificationPresenter.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::IAPNotification;
using Rururuvo::Notification;
using Rururuvo::NotificationSingleton;
using Torvane::Vector2;

namespace {

// A glint of two frames at 4 frames per second: half a second. The atlas
// page is absent, so nothing is uploaded.
const char* const kShineAtlas = R"(<ImageList imgSize="64 64" file="/Sprites/shine_atlas.png" textureBasePath="/Sprites/shine/">
  <Image name="s0.png" rect="0 0 20 40" offset="0 0"/>
  <Image name="s1.png" rect="20 0 20 40" offset="0 0"/>
</ImageList>)";
const char* const kShineSprite = R"(<?xml version="1.0"?>
<Sprite>
  <Animation name="shine" playbackMode="once" fps="4" loopCount="0" textureBasePath="/Sprites/shine/" atlas="/Sprites/shine_atlas.xml">
    <Frame name="s0.png"/><Frame name="s1.png"/>
  </Animation>
</Sprite>)";

class IAPNotificationTest : public ScreensTest::NotificationContentTest {
protected:
    void SetUp() override
    {
        NotificationContentTest::SetUp();
        // Both files have to be in place before the presenter is made, because the last assertion
        // of SetUp needs its glint to have loaded.
        files->add("/Sprites/shine_atlas.xml", kShineAtlas);
        files->add("/Sprites/shineanimation.sprite", kShineSprite);
        // The cast is unchecked, so it holds only as long as this type creates an IAPNotification.
        presenter = static_cast<IAPNotification*>(
            Rururuvo::NotificationPresenter::create(Rururuvo::NotificationPresenter::IAP_TOLVEK));
        ASSERT_NE(presenter, nullptr);
        ASSERT_TRUE(NotificationSingleton::getInstancePtr()->addNotification("iap_tolvek_advertisement", presenter));
        ASSERT_TRUE(presenter->mWidgetsReady);
        ASSERT_NE(presenter->mShine, nullptr);
    }

    // Steps through the remaining states with no update in between, so no time has to pass. A
    // notice that is already hidden is left alone.
    void hide()
    {
        while (presenter->mState != Notification::NS_HIDDEN)
            presenter->goToNextState();
    }

    // The duration of -1 keeps the notice up until it is dismissed, so a test can run for many
    // seconds without it leaving.
    void showUntilShowing()
    {
        presenter->goNotify("Try it", -1.0f);
        while (presenter->mState == Notification::NS_ENTERING)
            presenter->update(0.25f);
    }

    IAPNotification* presenter = nullptr;
};

TEST_F(IAPNotificationTest, StorylineAndFlavourChooseTheTextsAndTheButtonsPlace)
{
    using Torvane::TextManager;
    Torvane::Widget_PushButton* button = presenter->mTryButton;
    Torvane::Widget_Label* message = presenter->mMessageLabel;
    ASSERT_NE(message, nullptr);
    // Read before the first showing, since a showing can move the button.
    const Vector2 loaded = presenter->mButtonPosition;
    // y grows downwards, so the subtraction lifts the button: with a height of 100 it would sit 37
    // higher.
    const Vector2 raised(loaded.x, loaded.y - 0.37f * button->mBaseSize.y);
    // The rows run in order on one presenter, and the order matters. Raised and loaded places
    // alternate at first, so a lift that added up or was not undone would show. The last two rows
    // rely on the row for storyline 3 and flavour 2 coming just before them.
    const struct {
        int storyline;
        int flavour;
        const char* button;
        const char* message;
        bool raised;
    } cases[] = {
        {1, 0, "AD_TRY_FREE_LBL", "AD_TOLVEK_STORY_LBL", false},
        {1, 2, "AD_TRY_FREE_LBL", nullptr, true},
        {1, 1, "AD_TOLVEK_HELP_LBL", "AD_TOLVEK_HUNGRY_LBL", false},
        {3, 1, "AD_TRY_FREE_LBL", nullptr, true},
        {3, 0, "AD_TRY_FREE_LBL", "AD_MYSTERY_DUCK_LBL", false},
        {3, 2, "AD_TRY_FREE_LBL", nullptr, true},
        // Not a promotion: everything stays as the previous showing left it.
        {2, 0, "AD_TRY_FREE_LBL", nullptr, true},
        {1, 3, "AD_TRY_FREE_LBL", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.storyline) + "/" + std::to_string(c.flavour));
        GameSettings::currentADStoryLine = c.storyline;
        GameSettings::currentADFlavor = c.flavour;
        // The text passed in must not turn up anywhere, because the promotion takes its texts from
        // the storyline and flavour.
        presenter->goNotify("not shown", -1.0f);
        presenter->update(0.25f);
        EXPECT_EQ(presenter->mButtonText, TextManager::getString(c.button));
        EXPECT_EQ(presenter->mLabelText, c.message ? TextManager::getString(c.message) : "");
        EXPECT_EQ(message->mVisible, c.message != nullptr);
        // Only the first three bytes are looked for, so a line break further on in the label's
        // text does not fail the check.
        if (c.message) {
            EXPECT_NE(message->mText.find(TextManager::getString(c.message).substr(0, 3)), std::string::npos);
        }
        EXPECT_EQ(button->getLocalPosition(), c.raised ? raised : loaded);
        hide();
    }
}

TEST_F(IAPNotificationTest, TheFirstUnknownPairShowsNoTexts)
{
    // This presenter has not been shown yet, so there is no earlier text to keep and both strings
    // stay empty. The rows for storyline 2 above differ only in that a showing came before them.
    GameSettings::currentADStoryLine = 0;
    presenter->goNotify("not shown", -1.0f);
    presenter->update(0.25f);
    EXPECT_TRUE(presenter->mButtonText.empty());
    EXPECT_TRUE(presenter->mLabelText.empty());
    EXPECT_FALSE(presenter->mMessageLabel->mVisible);
}

TEST_F(IAPNotificationTest, TheTryButtonLogsThenOpensTheHubOnTheStorylineAndLeaves)
{
    // Screen 3 gives the press something to leave: at the end the stack must hold the hub alone.
    Torvane::ScreenManager::pushScreen(3);
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    GameSettings::currentADStoryLine = 3;
    GameSettings::currentADFlavor = 1;
    GameSettings::currentADScreen = "screen_pause_menu";
    NotificationSingleton* centre = NotificationSingleton::getInstancePtr();
    // Here the centre starts the notice, so the loop below updates the centre, which takes its
    // time step through a pointer.
    centre->notifyIAPAdNotification("iap_tolvek_advertisement", 3, 1);
    float dt = 0.25f;
    while (presenter->mState != Notification::NS_SHOWING)
        NotificationSingleton::update(&dt);

    // 99 is a start value that cannot pass for the expected 0 if the log message never arrives.
    // The answer runs while message 11 is being sent, so it sees the list of screen changes as it
    // was at that moment.
    size_t queuedAtLog = 99;
    bus->answers[11] = [&](const Torvane::Message&) { queuedAtLog = Torvane::ScreenManager::mPrepList.size(); };
    presenter->handleEvent(IAPNotification::W_TRY, Torvane::Widget::WidgetActionRet(), presenter->mTryButton);

    const Torvane::Message* log = bus->last(11);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(queuedAtLog, 0u) << "logged before the screen change is queued";
    // The button name combines storyline 3, logged as "mystery", with flavour 1. The place it came
    // from is the currentADScreen set above, and the two ids are the literal string "NULL".
    const struct {
        const char* key;
        const char* value;
    } keys[] = {{"Event", "navigation_action"},         {"device_id", "NULL"},
                {"player_id", "NULL"},                  {"button_pressed", "mystery_flavor1_try"},
                {"from_location", "screen_pause_menu"}, {"to_location", "screen_hub"}};
    for (const auto& k : keys)
        EXPECT_EQ(log->mProperties[k.key].asString(), k.value) << k.key;
    EXPECT_EQ(presenter->mState, Notification::NS_LEAVING) << "the notice leaves";

    // Gives the queued screen change time to finish before the stack is read.
    frames(60);
    ASSERT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{28});
    auto* hub = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->properties["FocusOnStoryLine"].asInt(), 3);
}

TEST_F(IAPNotificationTest, WhileShowingTheButtonPausesBouncesPausesAndGlints)
{
    // Taken before the notice is shown, so that no bounce can have changed it.
    const Vector2 loadedSize = presenter->mButtonSize;
    showUntilShowing();
    std::vector<std::string> events;
    std::vector<float> times;
    bool bouncing = false;
    bool glinting = false;
    float t = 0.0f;
    Vector2 sizeAfterBounce;
    // Sixty steps make 15 s. The five events checked below need about 8.25 s: 2.25 + 1 + 2.25 +
    // 0.5 + 2.25.
    for (int i = 0; i < 60; ++i) {
        presenter->update(0.25f);
        t += 0.25f;
        const bool bounceNow = presenter->mBounceTimer > 0.0f;
        const bool glintNow = presenter->mShine->mVisible;
        // Only changes are recorded, each with the time of the step that brought it, so the lists
        // hold the order and spacing of the phases.
        if (bounceNow != bouncing) {
            events.push_back(bounceNow ? "bounce" : "still");
            times.push_back(t);
            // A default Vector2 means no size has been taken yet, so only the end of the first
            // bounce is measured.
            if (!bounceNow && sizeAfterBounce == Vector2())
                sizeAfterBounce = presenter->mTryButton->mBaseSize;
        }
        if (glintNow != glinting) {
            events.push_back(glintNow ? "glint" : "dark");
            times.push_back(t);
        }
        bouncing = bounceNow;
        glinting = glintNow;
    }
    // This has to stop the test, because the next check reads five elements from the list.
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 5),
              (std::vector<std::string>{"bounce", "still", "glint", "dark", "bounce"}));
    // One frame of slack: each pause ends on the first step beyond 2 s.
    EXPECT_NEAR(times[0], 2.25f, 0.25f) << "pause";
    EXPECT_NEAR(times[1] - times[0], 1.0f, 0.25f) << "bounce";
    EXPECT_NEAR(times[2] - times[1], 2.25f, 0.25f) << "pause";
    EXPECT_NEAR(times[3] - times[2], 0.5f, 0.25f) << "the glint's own length";
    EXPECT_NEAR(times[4] - times[3], 2.25f, 0.25f) << "pause";
    EXPECT_NEAR(sizeAfterBounce.x, loadedSize.x, 0.05f) << "a bounce ends at the loaded size";
    EXPECT_NEAR(sizeAfterBounce.y, loadedSize.y, 0.05f);
}

TEST_F(IAPNotificationTest, LeavingScalesAwayAndHidesTheGlint)
{
    showUntilShowing();
    // Forced on, so that the check does not depend on where the glint cycle happens to be.
    presenter->mShine->mVisible = true;
    presenter->goToNextState();
    presenter->update(0.25f);
    EXPECT_FALSE(presenter->mShine->mVisible);
    // The timer is checked only once the scaling away has run to its end, where it must have come
    // down to zero.
    while (presenter->mState != Notification::NS_HIDDEN)
        presenter->update(0.25f);
    EXPECT_FLOAT_EQ(presenter->mTimer, 0.0f);
}

} // namespace
