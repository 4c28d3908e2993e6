#include "support/ScreenContentFixture.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Screens/System/Screen_FullScreenAlert.h"

#include <gtest/gtest.h>

using Rururuvo::Screen_FullScreenAlert;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

class FullScreenAlertTest : public ScreensTest::ScreenContentTest {
protected:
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
    alert->update(0.1f, false);
    EXPECT_EQ(alert->mFadeTimer, timer);
}

} // namespace
