/*
 * Opens the dialogue and the settings screen on the content tree, checks their widgets and saves a
 * picture of each. The template open registers a maker, pushes the screen and runs it for a
 * simulated second; the tests then look into the widget manager and finish with drawAndSave. No
 * database is opened here. The fonts, textures, texts and files sit in static managers, which
 * SetUp fills in order of need and TearDown empties again.
 */
#include "ScreensTestSupport.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include "Game/GameSettings.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/NotificationSingleton.h"
#include "Screens/Screen_Dialogue.h"
#include "Screens/Screen_Settings.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <vector>

using Torvane::Property;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

// Both screens from the shipped content, on a 640 x 960 target.
class ScreensDrawGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 640; }
    int targetHeight() const override { return 960; }

    void SetUp() override
    {
        GLTest::SetUp();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
        useScreenProjection();
        Torvane::FileManager::reset();
        // This base path has to be in place before the texture settings, the script and the fonts
        // are loaded through it.
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        Torvane::TextureManager::reset();
        Torvane::TextureManager::getManager()->loadTextureSettings("/Data/textureSettings.xml");
        Torvane::CurveManager::reset();
        Torvane::WidgetHelper::reset();
        Torvane::TextManager::reset();
        Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", {Torvane::LANGUAGE_ENGLISH_NTSC});
        Rururuvo::GameSettings::resetState();
        // The fonts are loaded once files, textures and texts are ready and the game settings have
        // been reset.
        Rururuvo::GameSettings::reloadGameFonts();
        ScreensTest::installScreenLoader();
    }

    void TearDown() override
    {
        // The screens are dropped before the fonts and textures that their widgets hold on to.
        Torvane::ScreenManager::reset();
        Rururuvo::NotificationSingleton::reset();
        // The font manager is kept and not reset as a whole, so its fonts and its texture folder
        // are cleared one by one.
        Torvane::FontManager::getInstancePtr()->removeAllFonts();
        Torvane::FontManager::getInstancePtr()->mTextureFolder.clear();
        Torvane::WidgetHelper::reset();
        Torvane::CurveManager::reset();
        Torvane::TextureManager::reset();
        Torvane::TextManager::reset();
        Torvane::FileManager::reset();
        Rururuvo::GameSettings::resetState();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    template <typename Screen>
    Screen* open(unsigned int id, const PropertyList& properties)
    {
        // Puts the maker under the given id, replacing an earlier one. The lambda captures
        // nothing, so it stays valid after this method returns.
        ScreensTest::screenMakers()[id] = [] { return new Screen(); };
        Torvane::ScreenManager::pushScreen(id, properties);
        Torvane::ScreenManager::commitScreenChanges();
        for (int i = 0; i < 60; ++i)
            Torvane::ScreenManager::update(1.0f / 60.0f);
        // Gives null when the screen on top is not of the requested type, so callers must assert
        // on the result. The screen belongs to the screen manager and must not be deleted by the
        // test.
        return dynamic_cast<Screen*>(Torvane::ScreenManager::peekTop());
    }

    void drawAndSave(Torvane::GameScreen* screen, const std::string& name)
    {
        glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Both passes go over a single clear, so what pass 1 draws lies on top of pass 0.
        screen->draw(0);
        screen->draw(1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(gl().savePNG(name)) << name;
    }

    // Every texture a visible widget draws with came from the content tree.
    static void expectNoMissingTexture(Torvane::WidgetManager& widgets, int lastId)
    {
        // The last id is included, and ids without a widget are skipped, so a caller can pass the
        // highest id it knows of without minding gaps.
        for (int id = 0; id <= lastId; ++id) {
            Torvane::Widget* widget = widgets.getWidget(id);
            if (!widget || !widget->mVisible)
                continue;
            // The list is made anew for each widget: a label adds its background, a button its
            // normal and highlighted pictures. The highlight is thus checked even though no button
            // is pressed in these tests.
            std::vector<Torvane::SharedPtr<Torvane::Texture>> textures;
            if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget))
                textures.push_back(label->mBGTexture);
            if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget)) {
                textures.push_back(button->mNormalTexture);
                textures.push_back(button->mHighlightTexture);
            }
            for (const auto& texture : textures) {
                // An empty slot is allowed, since a widget need not have a picture in it.
                if (texture) {
                    EXPECT_NE(texture->name_, Torvane::NO_TEXTURE) << "widget " << id << ": " << texture->getFileName();
                }
            }
        }
    }

private:
    int32_t mSavedSeverity = 0;
};

TEST_F(ScreensDrawGLTest, AYesNoDialogueWithTheDucklingPicture)
{
    PropertyList properties;
    // The dialogue gets its contents through these properties, so they must be complete before the
    // screen is pushed.
    properties.setValueForKey("DialogueType", Property(1));
    properties.setValueForKey("Header", Property("A new duckling"));
    properties.setValueForKey("Body", Property("A duckling hatched in the pipes. Do you want to go and meet it?"));
    properties.setValueForKey("Image", Property("DUCKLING"));
    properties.setValueForKey("ID", Property(3));
    auto* dialogue = open<Rururuvo::Screen_Dialogue>(12, properties);
    ASSERT_NE(dialogue, nullptr);

    Torvane::Widget* picture = dialogue->mWidgetMgr->getWidget(5);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->mVisible);
    EXPECT_TRUE(dialogue->mWidgetMgr->getWidget(8)->mVisible) << "the duckling's accent";
    expectNoMissingTexture(*dialogue->mWidgetMgr, 22);

    auto* body = dynamic_cast<Torvane::Widget_Label*>(dialogue->mWidgetMgr->getWidget(3));
    ASSERT_NE(body, nullptr);
    // The font is needed for measuring, so a label without one ends the test here.
    ASSERT_NE(body->mFont, nullptr);
    // Measured with the label's own font and scale, so the result can be compared with the label's
    // size. Text exactly as wide as the label still passes; anything wider or taller fails.
    const Vector2 text = body->mFont->measureString(body->mText, body->mTextScale);
    EXPECT_LE(text.x, body->getSize().x) << body->mText;
    EXPECT_LE(text.y, body->getSize().y) << body->mText;

    drawAndSave(dialogue, "dialogue_duckling.png");
}

TEST_F(ScreensDrawGLTest, TheSettingsScreen)
{
    auto* settings = open<Rururuvo::Screen_Settings>(6, PropertyList());
    ASSERT_NE(settings, nullptr);
    // These two widgets must exist but stay hidden. The texture check below skips hidden widgets,
    // so it says nothing about their pictures although its range runs up to 28.
    EXPECT_FALSE(settings->mWidgetMgr->getWidget(27)->mVisible);
    EXPECT_FALSE(settings->mWidgetMgr->getWidget(28)->mVisible);
    expectNoMissingTexture(*settings->mWidgetMgr, 28);
    drawAndSave(settings, "settings.png");
}

} // namespace
