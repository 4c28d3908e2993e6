#include "support/ScreenGLFixture.h"
#include "support/DrawnInsideBox.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GLExtensionFunctions.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/RenderTexture2D.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Results/Screen_Popup.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>

#include <vector>

using Rururuvo::Screen_Popup;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

// Any screen id the test loader serves as a plain screen.
const unsigned int kLevelStandIn = 12;

// The pop-up from the shipped content over a level stand-in drawn as a
// plain colour, on a target of the design size.
class PopupDrawGLTest : public ShippedContent::ScreenGLTest {
protected:
    const char* contentBasePath() const override { return nullptr; }

    void SetUp() override
    {
        ScreenGLTest::SetUp();
        Rururuvo::GameSettings::musicOn = false;
        // The pop-up keeps static state between instances, so it is cleared before a test and
        // again after it.
        Screen_Popup::resetStatics();
        // A fixed seed makes the random numbers, and with them the pictures, repeat from run to
        // run.
        Torvane::Random::seed(3);
        makeScreen<Screen_Popup>(Rururuvo::ST_Popup);
    }

    void TearDown() override
    {
        // The base is torn down first, so statics written during that step are cleared as well.
        ScreenGLTest::TearDown();
        Screen_Popup::resetStatics();
    }

    static Screen_Popup* open(const PropertyList& keys, int frames)
    {
        Torvane::ScreenManager::pushScreen(kLevelStandIn);
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_Popup, keys);
        Torvane::ScreenManager::commitScreenChanges();
        // 240 frames are 4 s and 300 are 5 s, the times after which the tests expect the idle
        // state 7.
        for (int i = 0; i < frames; ++i)
            Torvane::ScreenManager::update(1.0f / 60.0f);
        // The result is null when the screen is missing or of another class, which the callers
        // assert against.
        return dynamic_cast<Screen_Popup*>(Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_Popup));
    }

    static PropertyList results(int stars)
    {
        PropertyList keys;
        keys.setValueForKey("Stars", Property(stars));
        keys.setValueForKey("PlayTime", Property(20.0f));
        keys.setValueForKey("ParTime", Property(30.0f));
        keys.setValueForKey("Drops", Property(12));
        keys.setValueForKey("IsHiScore", Property(1));
        return keys;
    }

    // The level below, as a flat green.
    void drawFrame(Screen_Popup* popup, int layer)
    {
        glClearColor(0.0f, 0.6f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        popup->draw(layer);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // The clear colour's 0.6 becomes 0.6 * 255 = 153. The match is exact, so a green pixel that
    // something was blended over no longer counts as the level.
    static bool isLevel(const TestSupport::Pixel& p) { return p.r == 0 && p.g == 153 && p.b == 0; }

    // The pop-up's render target, read back.
    static TestSupport::Pixel targetPixel(Screen_Popup* popup, int x, int y)
    {
        // The earlier framebuffer is bound again through GraphicsGL, which keeps the current one
        // in its state; a raw GL call would leave that record out of step.
        const int previous = Torvane::GraphicsGL::getState().framebuffer;
        Torvane::GraphicsGL::bindFramebuffer(static_cast<int>(popup->mRenderTexture->framebuffer_));
        uint8_t rgba[4] = {0, 0, 0, 0};
        // glReadPixels counts y from the bottom row, so callers have to flip a position measured
        // from the top.
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        Torvane::GraphicsGL::bindFramebuffer(previous);
        return TestSupport::Pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
    }
};

TEST_F(PopupDrawGLTest, TheResultsOverTheClosedCurtain)
{
    Screen_Popup* popup = open(results(3), 240);
    ASSERT_NE(popup, nullptr);
    // The pixels below mean something only once the results have come to rest, so the state is
    // asserted first.
    ASSERT_EQ(popup->mState, 7);
    drawFrame(popup, 0);
    for (int y = 0; y < 480; y += 37)
        for (int x = 0; x < 320; x += 29)
            ASSERT_TRUE(isLevel(gl().pixel(x, y))) << "layer 0 draws nothing: " << x << "," << y;

    drawFrame(popup, 1);
    EXPECT_TRUE(gl().savePNG("popup_results.png"));
    int level = 0;
    // A sample each 8 pixels gives 40 by 60 = 2400 points, and not one may show the level.
    for (int y = 0; y < 480; y += 8)
        for (int x = 0; x < 320; x += 8)
            level += isLevel(gl().pixel(x, y));
    EXPECT_EQ(level, 0) << "the curtain and the panel cover the level";
}

TEST_F(PopupDrawGLTest, TitleRowsAndButtonsKeepTheirTextsInsideTheirBoxes)
{
    Screen_Popup* popup = open(results(3), 240);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->mState, 7);
    // footprintOf() receives the drawing as a callback, so it can render the frame itself.
    const auto draw = [this, popup] { drawFrame(popup, 1); };
    for (int id : {0, 1, 2, 5, 8, 9, 10, 11, 12, 13, 14, 15}) {
        Torvane::Widget* widget = popup->mWidgetMgr->getWidget(id);
        ASSERT_NE(widget, nullptr) << id;
        // A hidden widget would draw nothing, so it is reported here and not as a missing
        // footprint.
        ASSERT_TRUE(widget->mVisible) << id;
        const TestSupport::WidgetFootprint footprint = TestSupport::footprintOf(gl(), draw, *widget);
        // The lower bound catches a widget that draws next to nothing, which would otherwise pass
        // the check for pixels outside its box.
        EXPECT_GT(footprint.changed, 20) << "widget " << id;
        EXPECT_EQ(footprint.outside, 0) << "widget " << id;
    }
}

TEST_F(PopupDrawGLTest, TheTolvekAndMysteryLooksCoverTheLevel)
{
    // The two mystery rows differ only in StarType, and each look is saved to a picture of its
    // own.
    const struct {
        const char* key;
        int starType;
        const char* file;
    } cases[] = {{"IsTolvek", 0, "popup_tolvek.png"}, {"IsMystery", 2, "popup_mystery_row.png"},
                 {"IsMystery", 1, "popup_mystery_star.png"}};
    for (const auto& c : cases) {
        PropertyList keys = results(1);
        keys.setValueForKey(c.key, Property(1));
        keys.setValueForKey("StarType", Property(c.starType));
        keys.setValueForKey("MysteryStars", Property(6));
        keys.setValueForKey("TotalMysteryStars", Property(12));
        keys.setValueForKey("NewStars", Property(1));
        Screen_Popup* popup = open(keys, 300);
        ASSERT_NE(popup, nullptr) << c.file;
        EXPECT_EQ(popup->mState, 7) << c.file;
        drawFrame(popup, 1);
        EXPECT_TRUE(gl().savePNG(c.file));
        EXPECT_FALSE(isLevel(gl().pixel(160, 240))) << c.file;
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        ScreensTest::screenMakers()[Rururuvo::ST_Popup] = [] { return new Screen_Popup(); };
    }
}

TEST_F(PopupDrawGLTest, ACurtainOnlyPopupIsBlackUntilItLeaves)
{
    PropertyList keys;
    keys.setValueForKey("CurtainOnly", Property(1));
    keys.setValueForKey("IsMystery", Property(1));
    // 30 frames are half a second, early enough for the cloth to be still unfolding.
    Screen_Popup* popup = open(keys, 30);
    ASSERT_NE(popup, nullptr);
    // Where the left cloth has not unfolded yet only the backdrop is left;
    // the stage closes the screen's bottom edge.
    drawFrame(popup, 1);
    EXPECT_TRUE(gl().savePNG("popup_curtain_only.png"));
    // Opaque black here is the backdrop: neither the green of the level nor the cloth reaches this
    // point.
    EXPECT_EQ(gl().pixel(60, 240), (TestSupport::Pixel{0, 0, 0, 255}));
    const TestSupport::Pixel stage = gl().pixel(160, 470);
    EXPECT_FALSE(isLevel(stage));
    EXPECT_FALSE(stage == (TestSupport::Pixel{0, 0, 0, 255})) << "the stage, not the backdrop";

    // One frame into the exit the backdrop is gone. The point that was black now shows the level,
    // while one further up the middle is still covered by the cloth.
    popup->startExiting();
    Torvane::ScreenManager::update(1.0f / 60.0f);
    drawFrame(popup, 1);
    EXPECT_TRUE(isLevel(gl().pixel(60, 240))) << "the level shows where the cloths leave it";
    EXPECT_FALSE(isLevel(gl().pixel(160, 100))) << "still behind the cloth";
}

TEST_F(PopupDrawGLTest, ABonusLevelDrawsNoSpotlightIntoTheTarget)
{
    for (bool bonus : {false, true}) {
        PropertyList keys = results(2);
        keys.setValueForKey("IsMystery", Property(1));
        keys.setValueForKey("IsBonusLevel", Property(bonus ? 1 : 0));
        Screen_Popup* popup = open(keys, 60);
        ASSERT_NE(popup, nullptr);
        // The pop-up has to be past its first states and its target valid before the pixel read
        // from it says anything.
        ASSERT_GT(popup->mState, 1);
        ASSERT_TRUE(popup->mRenderTexture->isValid());
        drawFrame(popup, 1);
        // The spotlight's centre, at half resolution.
        const TestSupport::Pixel centre = targetPixel(popup, 80, 240 - 118);
        // Fully transparent black means that nothing was drawn at the centre, whereas the ordinary
        // level leaves some alpha there.
        if (bonus)
            EXPECT_EQ(centre, (TestSupport::Pixel{0, 0, 0, 0}));
        else
            EXPECT_GT(centre.a, 0);
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        ScreensTest::screenMakers()[Rururuvo::ST_Popup] = [] { return new Screen_Popup(); };
    }
}

} // namespace
