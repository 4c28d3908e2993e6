/*
 * Checks the credits' logic without a GL picture: the walker's path, the version label, the car's
 * visibility and tap, the Japanese layout and the back key. The real layout is served from the
 * fixture's file store, and the bus answers the screen's questions from two members of the
 * fixture. A test sets those members, or the language, before it opens the screen. Tests that open
 * it twice reset the manager and install the loader in between.
 */
#include "support/ScreenContentFixture.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Host/HostMessageIds.h"
#include "Utilities/BroadcastManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Extras/Screen_Credits.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using Rururuvo::Screen_Credits;
using ScreensTest::pushedScreens;
using Torvane::Property;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

class CreditsTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        files->add("/Data/SN_Credits.xml", ScreensTest::readFile(std::string(CONTENT_DIR) + "/Data/SN_Credits.xml"));
        Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage]["CREDITS_VERSION"] = "Version %s";
        // Both answers capture the fixture and read its member when asked, so a value changed
        // before an open reaches that screen.
        bus->answers[Rururuvo::MID_RequestVersionString] = [this](const Torvane::Message&) {
            Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportVersionString);
            reply.mProperties.setValueForKey("version", Property(mVersion));
            Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
        };
        bus->answers[Rururuvo::MID_CheckVintropeInstalled] = [this](const Torvane::Message&) {
            Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportVintropeInstalled);
            reply.mProperties.setValueForKey("installed", Property(mInstalled));
            Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
        };
    }

    Screen_Credits* credits() { return open<Screen_Credits>(Rururuvo::ST_Credits, PropertyList()); }

    std::string mVersion = "1.4.2";
    // Not installed unless a test says so, hence the car starts hidden.
    int mInstalled = 0;
};

TEST_F(CreditsTest, TheWalkerCrossesTheScreenOncePerCycle)
{
    const Vector2 screen(320.0f, 480.0f);
    // Time in seconds, then x and y as shares of the screen. The path starts at 1.35 and loses 2
    // widths in 7.5 seconds: at 3.75 it is at 0.35, at 7.49 at 1.35 - 1.9973 = -0.6473. Meanwhile
    // y sinks from 0.92 to 0.95.
    const struct {
        float t;
        float x;
        float y;
    } cases[] = {{0.0f, 1.35f, 0.92f}, {3.75f, 0.35f, 0.935f}, {7.49f, -0.6473f, 0.95f}};
    for (const auto& c : cases) {
        const Vector2 at = Screen_Credits::walkerPosition(c.t, screen);
        EXPECT_NEAR(at.x, c.x * screen.x, 0.1f) << c.t;
        EXPECT_NEAR(at.y, c.y * screen.y, 0.1f) << c.t;
    }
}

TEST_F(CreditsTest, TheVersionFillsTheLabelsPlaceholderAndIsShownAsItStands)
{
    // The second version holds format marks of its own. They must come out unchanged, since text
    // formatted a second time would ask for arguments that are not there.
    const struct {
        const char* version;
        const char* shown;
    } cases[] = {{"1.4.2", "Version 1.4.2"}, {"5%s%n", "Version 5%s%n"}};
    for (const auto& c : cases) {
        mVersion = c.version;
        Screen_Credits* screen = credits();
        ASSERT_NE(screen, nullptr);
        auto* label = dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(Screen_Credits::VERSION_LABEL));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->mText, c.shown);
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
    }
}

TEST_F(CreditsTest, TheCarShowsOnlyWhenTheOtherGameIsInstalledAndItsTapAsksTheThanksDialogue)
{
    Screen_Credits* screen = credits();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->mWidgetMgr->getWidget(Screen_Credits::CAR_BUTTON)->mVisible);
    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();

    mInstalled = 1;
    screen = credits();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mWidgetMgr->getWidget(Screen_Credits::CAR_BUTTON)->mVisible);
    Torvane::Widget::WidgetActionRet fired;
    fired.valBool = true;
    screen->handleEvent(Screen_Credits::CAR_BUTTON, fired, nullptr);
    // The push waits for the next frame, so the stack's record is read only after one has run.
    frames(1);
    EXPECT_EQ(pushedScreens().back(), static_cast<unsigned int>(Rururuvo::ST_Dialogue));
    EXPECT_TRUE(screen->mCarGrowing);
    EXPECT_GT(screen->mBounceTime, 0.0f);

    // Only the thanks dialogue's answer starts the countdown to the level.
    for (int id : {3, 2}) {
        Torvane::Message yes(Torvane::MC_APPLICATION, Rururuvo::MID_ChooseDialogueYes);
        yes.mProperties.setValueForKey("ID", Property(id));
        // Calling the screen directly shows its return value: true for the answer it takes, false
        // for one meant for another dialogue.
        EXPECT_EQ(screen->messageRx(yes), id == 2);
        EXPECT_EQ(screen->mLevelCountdown, id == 2 ? 3 : 0);
    }
}

TEST_F(CreditsTest, JapaneseMovesTheLabelsDownAndTheLinkButtonsDownAndLeft)
{
    std::map<int, Vector2> english;
    Screen_Credits* screen = credits();
    ASSERT_NE(screen, nullptr);
    // Ids without a widget are skipped here and caught by the count below, so a gap in the layout
    // fails by name.
    for (int id = 2; id <= 8; ++id)
        if (Torvane::Widget* widget = screen->mWidgetMgr->getWidget(id))
            english[id] = widget->getLocalPosition();
    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();

    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_JAPANESE;
    screen = credits();
    // Put back before the assertion, which could leave the test early with Japanese still set.
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
    ASSERT_NE(screen, nullptr);
    const Vector2 size(320.0f, 480.0f);
    // By id: 2, 3, 5 push buttons; 4, 7, 8 the long lines; 6 another label.
    const struct {
        int id;
        Vector2 move;
    } cases[] = {
        {2, Vector2(-0.015f * size.x, 0.0125f * size.y)}, {3, Vector2(-0.015f * size.x, 0.0125f * size.y)},
        {5, Vector2(-0.015f * size.x, 0.0125f * size.y)}, {4, Vector2(0.0f, 0.0175f * size.y)},
        {7, Vector2(0.0f, 0.0175f * size.y)},             {8, Vector2(0.0f, 0.0175f * size.y)},
        {6, Vector2(0.0f, 0.01f * size.y)},
    };
    for (const auto& c : cases) {
        Torvane::Widget* widget = screen->mWidgetMgr->getWidget(c.id);
        ASSERT_NE(widget, nullptr) << c.id;
        ASSERT_EQ(english.count(c.id), 1u) << c.id;
        EXPECT_NEAR(widget->getLocalPosition().x - english[c.id].x, c.move.x, 0.01f) << c.id;
        EXPECT_NEAR(widget->getLocalPosition().y - english[c.id].y, c.move.y, 0.01f) << c.id;
    }
}

TEST_F(CreditsTest, TheBackKeyOverAnEmptyStackShowsTheSettingsOnce)
{
    // Pushed by hand so that the credits are the only screen on the stack. The maker returns this
    // one object, so it must be pushed no more than once.
    Screen_Credits* screen = new Screen_Credits();
    ScreensTest::screenMakers()[Rururuvo::ST_Credits] = [screen] { return screen; };
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_Credits);
    Torvane::ScreenManager::commitScreenChanges();
    frames(1);
    // Drops the credits' own push from the record.
    pushedScreens().clear();
    screen->backKeyPressed();
    // The second press comes while the first is still being served and must not open the settings
    // again.
    screen->backKeyPressed();
    frames(60);
    EXPECT_EQ(pushedScreens(), (std::vector<unsigned int>{Rururuvo::ST_Settings}));
}

} // namespace
