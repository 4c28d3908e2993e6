/*
 * Opens two real screens with the shipped content on an offscreen target, checks the widgets that
 * depend on their properties, and draws each one to a picture file. The dialogue is set up through
 * its property list, while the settings screen opens with an empty one. Checks come before
 * drawing, so a failed assertion on a pointer leaves no picture.
 */
#include "support/ScreenGLFixture.h"

#include "Torvane/Graphics/TextureTestSupport.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Screens/System/Screen_Dialogue.h"
#include "Screens/Menus/Screen_Settings.h"

#include <gtest/gtest.h>

using Torvane::Property;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

// Both screens from the shipped content, on a 640 x 960 target.
class ScreensDrawGLTest : public ShippedContent::ScreenGLTest {
protected:
    int targetWidth() const override { return 640; }
    int targetHeight() const override { return 960; }
    const char* contentBasePath() const override { return nullptr; }
};

TEST_F(ScreensDrawGLTest, AYesNoDialogueWithTheDucklingPicture)
{
    PropertyList properties;
    properties.setValueForKey("DialogueType", Property(1));
    properties.setValueForKey("Header", Property("A new duckling"));
    properties.setValueForKey("Body", Property("A duckling hatched in the pipes. Do you want to go and meet it?"));
    properties.setValueForKey("Image", Property("DUCKLING"));
    properties.setValueForKey("ID", Property(3));
    // The id is 12 here and 6 for the settings; open gives null when the screen cannot be had as
    // the requested type, hence the assertion.
    auto* dialogue = open<Rururuvo::Screen_Dialogue>(12, properties);
    ASSERT_NE(dialogue, nullptr);

    Torvane::Widget* picture = dialogue->mWidgetMgr->getWidget(5);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->mVisible);
    EXPECT_TRUE(dialogue->mWidgetMgr->getWidget(8)->mVisible) << "the duckling's accent";
    ShippedContent::expectVisibleWidgetsShipped(*dialogue->mWidgetMgr, 23);

    auto* body = dynamic_cast<Torvane::Widget_Label*>(dialogue->mWidgetMgr->getWidget(3));
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->mFont, nullptr);
    // Measures the text as the label holds it, at the label's own scale, so a longer text or a
    // larger scale that spills out of the box fails here.
    const Vector2 text = body->mFont->measureString(body->mText, body->mTextScale);
    EXPECT_LE(text.x, body->getSize().x) << body->mText;
    EXPECT_LE(text.y, body->getSize().y) << body->mText;

    drawAndSave(dialogue, "dialogue_duckling.png");
}

TEST_F(ScreensDrawGLTest, TheSettingsScreen)
{
    auto* settings = open<Rururuvo::Screen_Settings>(6, PropertyList());
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->mWidgetMgr->getWidget(27)->mVisible);
    EXPECT_FALSE(settings->mWidgetMgr->getWidget(28)->mVisible);
    ShippedContent::expectVisibleWidgetsShipped(*settings->mWidgetMgr, 29);
    drawAndSave(settings, "settings.png");
}

} // namespace
