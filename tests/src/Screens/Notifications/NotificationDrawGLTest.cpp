/*
 * Draws notices into a 320 x 480 GL target and checks where they land, which touches they take and
 * what a font reload does to them. The fixture hooks the notification centre into the screen
 * manager, so updates, drawing and touches given to the screen manager reach the centre as well. A
 * drawing test registers the presenters, calls notify on the centre, runs updates of 1/60 s until
 * the notice is showing, then clears to black, draws and reads pixels. The reload test needs no
 * drawing: it compares the widget tree before and after.
 */
#include "support/ScreenGLFixture.h"
#include "support/DrawnInsideBox.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/Notification.h"
#include "Screens/Notifications/NotificationPresenter.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

using Rururuvo::Notification;
using Rururuvo::NotificationSingleton;
using Torvane::Vector2;

namespace {

// A screen that counts the fingers that reach it.
class TouchedScreen : public ScreensTest::PlainScreen {
public:
    TouchedScreen() : PlainScreen(3) {}
    // Does not pass the touch on; a count of 0 therefore means that the finger was taken before it
    // got to the screen.
    void touchDown(int, Vector2) override { ++downs; }
    int downs = 0;
};

// The presenters from the shipped content, hooked into the screen manager as
// the main menu's boot does, on a 320 x 480 target.
class NotificationDrawGLTest : public ShippedContent::ScreenGLTest {
protected:
    const char* contentBasePath() const override { return nullptr; }
    int32_t logSeverity() const override { return Torvane::Logger::SEVERITY_FATAL; }

    void SetUp() override
    {
        ScreenGLTest::SetUp();
        // German too, for the notices that switch language.
        Torvane::TextManager::reset();
        // Both languages are loaded at once, so a test can switch by setting mCurrentLanguage
        // alone.
        Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt",
                                                {Torvane::LANGUAGE_ENGLISH_NTSC, Torvane::LANGUAGE_GERMAN});
        using Torvane::ScreenManager;
        // Without these three callbacks the screen manager would not know of the centre: notices
        // would not advance, would not be drawn with DM_POST_DRAW and would not get the first
        // chance at a touch.
        ScreenManager::mPostUpdateCallback =
            Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&NotificationSingleton::update));
        ScreenManager::mPostDrawCallback =
            Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&NotificationSingleton::draw));
        ScreenManager::mTouchFirstResponderCallback =
            Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&NotificationSingleton::touchFirstResponder));
    }
};

TEST_F(NotificationDrawGLTest, AShownNoticeSitsOnTheBottomEdgeAndTakesTheFingersOnIt)
{
    TouchedScreen* screen = new TouchedScreen();
    // The maker hands out this one object, so that the test can read its counter later. Screen 3
    // may therefore be made only once in this test.
    ScreensTest::screenMakers()[3] = [screen] { return screen; };
    Torvane::ScreenManager::pushScreen(3);
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::ScreenManager::update(0.0f);

    Rururuvo::NotificationPresenter::registerPresenters(Rururuvo::NotificationPresenter::allTypes());
    NotificationSingleton* centre = NotificationSingleton::getInstancePtr();
    Notification* standard = centre->mNotifications["standard"];
    centre->notify("Ten ducks found", "standard", 5.0f, 0);
    // Forty updates are about 0.67 s: enough to finish entering, and far less than the 5 s the
    // notice stays.
    for (int i = 0; i < 40; ++i)
        Torvane::ScreenManager::update(1.0f / 60.0f);
    ASSERT_EQ(centre->mCurrentNotification, standard);
    ASSERT_EQ(standard->mState, Notification::NS_SHOWING);

    // The label rests on the bottom edge: 0.9 of the width, 36 points high.
    const Torvane::AABB area = standard->mWidgetMgr.getBoundingArea();
    // On a height of 480 the top is 480 - 36 = 444. The width is 0.9 * 320 = 288, which leaves 32
    // to share, so the label runs from 16 to 304.
    EXPECT_NEAR(area.Max.y, 480.0f, 0.5f);
    EXPECT_NEAR(area.Min.y, 444.0f, 0.5f);
    EXPECT_NEAR(area.Min.x, 16.0f, 0.5f);
    EXPECT_NEAR(area.Max.x, 304.0f, 0.5f);

    // A black background makes any pixel that is not black count as drawn by the notice.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Torvane::ScreenManager::draw(Torvane::ScreenManager::DM_SCREENS | Torvane::ScreenManager::DM_POST_DRAW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(gl().savePNG("notification_standard.png"));
    const TestSupport::Pixel black{0, 0, 0, 255};
    // The point (30, 462) lies inside the label's box, while y = 420 is above its top at 444 and x
    // = 8 is left of its edge at 16.
    EXPECT_FALSE(gl().pixel(30, 462) == black) << "the notice is drawn at its showing pose";
    EXPECT_EQ(gl().pixel(160, 420), black) << "nothing above it";
    EXPECT_EQ(gl().pixel(8, 458), black) << "nothing beside it";

    // The screen manager takes touches as fractions of the screen: 0.5 and 458 / 480 mean the
    // point (160, 458), which is on the label.
    Torvane::ScreenManager::touchDown(0, Vector2(0.5f, 458.0f / 480.0f));
    Torvane::ScreenManager::touchUp(0, Vector2(0.5f, 458.0f / 480.0f));
    EXPECT_EQ(screen->downs, 0) << "a finger on the notice is the notice's";
    // The middle of the screen, at y = 240, is well clear of the notice.
    Torvane::ScreenManager::touchDown(1, Vector2(0.5f, 0.5f));
    Torvane::ScreenManager::touchUp(1, Vector2(0.5f, 0.5f));
    EXPECT_EQ(screen->downs, 1) << "a finger elsewhere reaches the screen";
}

TEST_F(NotificationDrawGLTest, TheDownloadOfferAndThePromotionDrawFromTheShippedContent)
{
    Torvane::ScreenManager::pushScreen(3);
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::ScreenManager::update(0.0f);
    Rururuvo::NotificationPresenter::registerPresenters(Rururuvo::NotificationPresenter::allTypes());
    NotificationSingleton* centre = NotificationSingleton::getInstancePtr();
    // The promotion picks its texts from these settings, and notify does not pass them, so they
    // are set by hand. Storyline 1 with flavour 0 gives a message as well as a button text.
    Rururuvo::GameSettings::currentADStoryLine = 1;
    Rururuvo::GameSettings::currentADFlavor = 0;
    const struct {
        const char* type;
        const char* picture;
    } cases[] = {{"hd_assets", "notification_hd_assets.png"},
                 {"iap_tolvek_advertisement", "notification_iap_tolvek.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Notification* presenter = centre->mNotifications[c.type];
        // Both types get the same text, which the promotion does not use. With a duration of -1
        // neither leaves before it is told to.
        centre->notify(Torvane::TextManager::getString("HD_ASSETS"), c.type, -1.0f, 2);
        // 90 updates make 1.5 s for the notice to enter.
        for (int i = 0; i < 90; ++i)
            Torvane::ScreenManager::update(1.0f / 60.0f);
        ASSERT_EQ(centre->mCurrentNotification, presenter);
        ASSERT_EQ(presenter->mState, Notification::NS_SHOWING);
        // An id without a widget gives null, and dynamic_cast turns both null and other widget
        // types into null, so those ids are simply skipped. A visible label with a background must
        // have a texture that really loaded.
        for (int id = 0; id <= 5; ++id) {
            auto* label = dynamic_cast<Torvane::Widget_Label*>(presenter->mWidgetMgr.getWidget(id));
            if (label && label->mVisible && label->mBGTexture) {
                EXPECT_NE(label->mBGTexture->name_, Torvane::NO_TEXTURE) << id;
            }
        }
        const Torvane::AABB area = presenter->mWidgetMgr.getBoundingArea();
        EXPECT_GE(area.Min.y, 0.0f);
        // Half a point of slack for rounding at the bottom edge.
        EXPECT_LE(area.Max.y, 480.5f) << "on screen";

        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Torvane::ScreenManager::draw(Torvane::ScreenManager::DM_SCREENS | Torvane::ScreenManager::DM_POST_DRAW);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(gl().savePNG(c.picture));
        const TestSupport::Pixel black{0, 0, 0, 255};
        // Samples the middle of the notice, computed from its own box because the two types differ
        // in place and height.
        EXPECT_FALSE(gl().pixel(160, static_cast<int>((area.Min.y + area.Max.y) * 0.5f)) == black);
        // In spite of its name this call is used to dismiss the download offer too. The notice
        // must be gone before the next case starts.
        centre->hideIAPAdNotification();
        for (int i = 0; i < 90; ++i)
            Torvane::ScreenManager::update(1.0f / 60.0f);
        ASSERT_EQ(centre->mCurrentNotification, nullptr);
    }
}

TEST_F(NotificationDrawGLTest, EveryFontReloadRebuildsTheDownloadNoticeInTheCurrentLanguage)
{
    Rururuvo::NotificationPresenter::registerPresenters({Rururuvo::NotificationPresenter::HD_ASSETS});
    // The lookup with [] adds a null entry if the name is missing, hence the assertion that
    // follows.
    Notification* notice = NotificationSingleton::getInstancePtr()->mNotifications["hd_assets"];
    ASSERT_NE(notice, nullptr);
    // The count before any reload is the yardstick: old widgets left in the tree would make it
    // grow.
    const int widgets = Torvane::PCSNode::getTreeSize(notice->mWidgetMgr.getRoot());

    // German comes twice in a row, so a reload without a change of language is covered as well.
    for (Torvane::Language language :
         {Torvane::LANGUAGE_ENGLISH_NTSC, Torvane::LANGUAGE_GERMAN, Torvane::LANGUAGE_GERMAN}) {
        SCOPED_TRACE(language);
        Torvane::TextManager::mCurrentLanguage = language;
        // The marker text makes a label that was not rebuilt fail the comparison below.
        if (notice->mLabel)
            notice->mLabel->setText("stale");
        Rururuvo::GameSettings::reloadGameFonts();
        ASSERT_NE(notice->mLabel, nullptr);
        // The presenter's label pointer has to follow the rebuild and point at widget 1 of the new
        // tree, not at the one it replaced.
        EXPECT_EQ(notice->mLabel, notice->mWidgetMgr.getWidget(1));
        EXPECT_EQ(notice->mLabel->mText, Torvane::TextManager::getString("HD_ASSETS"));
        EXPECT_EQ(Torvane::PCSNode::getTreeSize(notice->mWidgetMgr.getRoot()), widgets)
            << "the rebuilt layout replaces the old widgets";
    }
}

} // namespace

TEST_F(NotificationDrawGLTest, AnAchievementNoticeKeepsItsWrappedTextOnItsLabelInEveryLanguage)
{
    ScreensTest::screenMakers()[3] = [] { return new TouchedScreen(); };
    Torvane::ScreenManager::pushScreen(3);
    Torvane::ScreenManager::commitScreenChanges();
    Rururuvo::NotificationPresenter::registerPresenters(Rururuvo::NotificationPresenter::allTypes());
    NotificationSingleton* centre = NotificationSingleton::getInstancePtr();
    Notification* standard = centre->mNotifications["standard"];
    for (Torvane::Language language : {Torvane::LANGUAGE_ENGLISH_NTSC, Torvane::LANGUAGE_GERMAN}) {
        // The language has to be set before the strings are fetched, because getString is asked
        // for the current language.
        Torvane::TextManager::mCurrentLanguage = language;
        const std::string text = Torvane::TextManager::getString("ACHIEVEMENT_UNLOCKED_PREFIX") + " " +
                                 Torvane::TextManager::getString("ACH_SHALLOWBATH");
        centre->notify(text, "standard", 5.0f, 0);
        for (int i = 0; i < 40; ++i)
            Torvane::ScreenManager::update(1.0f / 60.0f);
        ASSERT_EQ(standard->mState, Notification::NS_SHOWING) << text;
        const TestSupport::WidgetFootprint footprint = TestSupport::footprintOf(
            gl(),
            [] {
                glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                Torvane::ScreenManager::draw(Torvane::ScreenManager::DM_SCREENS |
                                             Torvane::ScreenManager::DM_POST_DRAW);
            },
            *standard->mLabel);
        // Without this lower bound a notice that drew nothing would pass the next check, since it
        // leaves no pixels outside its label either.
        EXPECT_GT(footprint.changed, 1000) << text;
        EXPECT_EQ(footprint.outside, 0) << text;
        // Seven seconds outlast the notice's 5 s, so it has left before the next language shows
        // its own.
        for (int i = 0; i < 60 * 7; ++i)
            Torvane::ScreenManager::update(1.0f / 60.0f);
    }
}
