/*
 * Checks a full-screen alert, screen 22, in its panel form and in the form where the picture fills
 * the screen. The fixture supplies the layout file, a test opens the alert with a property list,
 * and the widgets are compared with fractions of the panel or screen size. Closing is followed
 * through the stack: a request starts a half-second timer, its end queues a pop, and the next
 * update applies it. The screen manager and the current language are static, so loops reset the
 * one and the last test puts back the other.
 */
#include "support/ScreenContentFixture.h"

#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Math/ScreenCoord.h"
#include "Screens/System/Screen_FullScreenAlert.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

using Rururuvo::Screen_FullScreenAlert;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

class FullScreenAlertTest : public ScreensTest::ScreenContentTest {
protected:
    // The base fixture has to be set up first, because the file store belongs to it. The layout is
    // read from the content folder and not written out here, so the tests run against the game's
    // own layout.
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        const char* layout = "/Data/SN_FullScreenAlert.xml";
        files->add(layout, ScreensTest::readFile(std::string(CONTENT_DIR) + layout));
    }

    Screen_FullScreenAlert* openAlert(const PropertyList& properties)
    {
        Screen_FullScreenAlert* alert = open<Screen_FullScreenAlert>(22, properties);
        EXPECT_NE(alert, nullptr);
        return alert;
    }

    static std::string textureOf(Screen_FullScreenAlert* alert, int id)
    {
        auto* label = dynamic_cast<Torvane::Widget_Label*>(alert->mWidgetMgr->getWidget(id));
        return label && label->mBGTexture ? label->mBGTexture->getFileName() : "<none>";
    }
};

// Widget 100 is the panel and widget 0 lies behind it. In the first case both names are given and
// Image wins, so the background stays empty. In the last two cases the name is refused, and the
// panel keeps the texture from its layout.
TEST_F(FullScreenAlertTest, ImageGoesOnThePanelAndOnlyWithoutItBGImageBehind)
{
    const struct {
        const char* image;
        const char* bgImage;
        const char* panel;
        const char* background;
    } cases[] = {
        {"pic.png", "back.png", "/Textures/pic.png", "<none>"},
        {nullptr, "back.png", "/Textures/dialogue_panel.png", "/Textures/back.png"},
        {"../secret.png", nullptr, "/Textures/dialogue_panel.png", "<none>"},
        {nullptr, "/etc/passwd", "/Textures/dialogue_panel.png", "<none>"},
    };
    for (const auto& c : cases) {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        PropertyList keys;
        keys.setValueForKey("Text", Property("Hello"));
        // A null entry means that the key is absent, which is a different input from an empty
        // name.
        if (c.image)
            keys.setValueForKey("Image", Property(c.image));
        if (c.bgImage)
            keys.setValueForKey("BGImage", Property(c.bgImage));
        Screen_FullScreenAlert* alert = openAlert(keys);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(textureOf(alert, 100), c.panel) << c.panel;
        EXPECT_EQ(textureOf(alert, 0), c.background) << c.background;
    }
}

TEST_F(FullScreenAlertTest, ClosesHalfASecondAfterTheFirstCloseRequest)
{
    PropertyList keys;
    keys.setValueForKey("Text", Property("Hello"));
    Screen_FullScreenAlert* alert = openAlert(keys);
    frames(40);
    EXPECT_FLOAT_EQ(alert->mPanel->getLocalScale().x, 1.0f) << "fully open";
    alert->handleEvent(200, Torvane::Widget::WidgetActionRet(), alert->mCloseButton);
    // Time after the first request: 0.3 s here, then the back key, then 0.4 s with the alert still
    // there, and 0.7 s at the end. A timer restarted by the back key would run until 0.8 s, so the
    // final check would fail.
    frames(3, 0.1f);
    alert->backKeyPressed();
    frames(1, 0.1f);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{3, 22})) << "the second request changes nothing";
    // The pop is queued when the timer runs out and applied at the next update.
    frames(3, 0.1f);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{3}));
}

TEST_F(FullScreenAlertTest, ALayoutWithoutPanelAndButtonStillCloses)
{
    // Takes the place of the layout added in SetUp, and so has to come before the alert is opened.
    // It holds only widget 0, which leaves the panel pointer null; the alert must get through 40
    // frames and the back key without it.
    files->add("/Data/SN_FullScreenAlert.xml",
               "<Widgets><Widget type=\"WT_LABEL\" id=\"0\" pos=\"0.5 0.5 0 0\" size=\"1 1 0 0\"/></Widgets>");
    Screen_FullScreenAlert* alert = openAlert(PropertyList());
    EXPECT_EQ(alert->mPanel, nullptr);
    frames(40);
    Torvane::ScreenManager::mBackKeyPressed = true;
    frames(40);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{3}));
}

TEST_F(FullScreenAlertTest, CoveredAlertDoesNotAnimate)
{
    Screen_FullScreenAlert* alert = openAlert(PropertyList());
    const float timer = alert->mFadeTimer;
    // Calls update directly with false as the second argument, the value used for a screen that is
    // not on top. The timer may not move at all, so the values are compared exactly.
    alert->update(0.1f, false);
    EXPECT_EQ(alert->mFadeTimer, timer);
}

} // namespace

namespace {

TEST_F(FullScreenAlertTest, FullScreenModeFillsTheScreenWithTitleAndTwoParagraphs)
{
    const Torvane::Vector2 screen = Torvane::ScreenCoord::sScreenSize;
    // The title's face; the fixture's one font stands in for it.
    Torvane::FontManager::getInstancePtr()->addFont("outlined", "/Fonts/normal.fnt");
    // A negative ratio means that the key is left out and the panel takes the proportions of the
    // screen. With 0.5 the panel is as tall as before but only half as wide as it is tall.
    for (float ratio : {-1.0f, 0.5f}) {
        SCOPED_TRACE(ratio);
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        PropertyList keys;
        keys.setValueForKey("Text", Property("Title"));
        keys.setValueForKey("Text1", Property("First"));
        keys.setValueForKey("Text2", Property("Second"));
        keys.setValueForKey("Image", Property("pic.png"));
        keys.setValueForKey("ImageFullScreen", Property(1));
        if (ratio > 0.0f)
            keys.setValueForKey("ImageAspectRatio", Property(ratio));
        Screen_FullScreenAlert* alert = openAlert(keys);
        ASSERT_NE(alert, nullptr);
        // Lets the opening animation finish. The checks below on angle, position and text colour
        // hold for the alert at rest.
        frames(40);

        Torvane::Widget_Label* panel = alert->mPanel;
        ASSERT_NE(panel, nullptr);
        const Torvane::Vector2 size = panel->mBaseSize;
        // The panel is one percent larger than the screen in height. Its width follows from this
        // height when a ratio is given, and otherwise from the screen width with the same one
        // percent added.
        EXPECT_NEAR(size.y, 1.01f * screen.y, 0.01f);
        EXPECT_NEAR(size.x, ratio > 0.0f ? size.y * ratio : 1.01f * screen.x, 0.01f);
        EXPECT_EQ(panel->getWorldPosition(), screen * 0.5f);
        EXPECT_FLOAT_EQ(panel->getLocalAngle(), 0.0f);
        // The padding is measured against the panel and not the screen, so at a ratio of 0.5 the
        // side padding shrinks along with the panel.
        EXPECT_NEAR(panel->mPaddingLeft, 0.16f * size.x, 0.01f);
        EXPECT_NEAR(panel->mPaddingRight, 0.16f * size.x, 0.01f);
        EXPECT_NEAR(panel->mPaddingTop, 0.2f * size.y, 0.01f);
        EXPECT_NEAR(panel->mPaddingBottom, 0.1f * size.y, 0.01f);
        EXPECT_EQ(panel->mFontName, "normal");
        EXPECT_EQ(panel->mTextColor, Torvane::Color(36, 17, 31, 255)) << "fully faded in";
        EXPECT_EQ(panel->mHAlign, Torvane::Widget_Label::HA_LEFT);
        // The two paragraphs share the panel label, while the title has a label of its own. That
        // is why Text is looked for in widget 101 and not here.
        EXPECT_NE(panel->mText.find("First"), std::string::npos);
        EXPECT_NE(panel->mText.find("Second"), std::string::npos);
        EXPECT_NE(panel->mText.find("\n \n"), std::string::npos) << "a blank line between the paragraphs";
        EXPECT_NEAR(alert->mCloseButton->getWorldPosition().x, 0.7f * screen.x, 0.01f);

        auto* title = dynamic_cast<Torvane::Widget_Label*>(alert->mWidgetMgr->getWidget(101));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->mText, "Title");
        EXPECT_EQ(title->mFontName, "outlined");
        EXPECT_EQ(title->mTextColor, Torvane::Color(26, 77, 43, 255));
        EXPECT_NEAR(title->getWorldPosition().x, 0.5f * screen.x, 0.01f);
        EXPECT_NEAR(title->getWorldPosition().y, 0.07f * screen.y, 0.01f);
        // The title has to lie on the same layer as the close button, so that the picture panel
        // does not end up between them.
        EXPECT_EQ(title->getLayer(), alert->mCloseButton->getLayer());
    }
}

TEST_F(FullScreenAlertTest, PanelModeInChineseTakesWiderPaddingAndFourFifthsOfTheScale)
{
    struct Case {
        Torvane::Language language;
        float top;
    };
    // Filled in by the English case, which must therefore stay first in the list. The Chinese
    // cases are measured against it and not against a fixed number, so the test holds for whatever
    // scale the layout gives.
    float englishScale = 0.0f;
    for (const Case& c : {Case{Torvane::LANGUAGE_ENGLISH_NTSC, -1.0f}, Case{Torvane::LANGUAGE_CHINESE_SIMPLIFIED, 0.55f},
                          Case{Torvane::LANGUAGE_CHINESE_TRADITIONAL, 0.55f}}) {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        // Set before the alert opens, because the scale and the padding are read straight after
        // opening, with no frames run.
        Torvane::TextManager::mCurrentLanguage = c.language;
        PropertyList keys;
        keys.setValueForKey("Text", Property("Hello"));
        Screen_FullScreenAlert* alert = openAlert(keys);
        ASSERT_NE(alert, nullptr);
        Torvane::Widget_Label* panel = alert->mPanel;
        ASSERT_NE(panel, nullptr);
        // A negative top marks the case that only supplies the scale to compare with. Its padding
        // is not checked.
        if (c.top < 0.0f) {
            englishScale = alert->mPanelTextScale;
            continue;
        }
        EXPECT_NEAR(alert->mPanelTextScale, 0.8f * englishScale, 1e-4f) << c.language;
        const Torvane::Vector2 size = panel->mBaseSize;
        EXPECT_NEAR(panel->mPaddingLeft, 0.2f * size.x, 0.01f);
        EXPECT_NEAR(panel->mPaddingTop, c.top * size.y, 0.01f);
        EXPECT_NEAR(panel->mPaddingBottom, 0.2f * size.y, 0.01f);
    }
    // The language is static and would otherwise carry over into later tests.
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
}

} // namespace
