/*
 * Drives the glint that sweeps over a push button and checks its cycle: sweep, pause, one pulse of
 * the button, pause, and sweep again. The tests step update() by hand with chosen time steps, then
 * read the sheen's state, its sweep position mShineX, and the sprite's animation and transform.
 * The fixture supplies a small GL target, the content path and a screen loader. Logger, file,
 * texture and screen managers are shared by the whole process, so SetUp prepares them and TearDown
 * resets them.
 */
#include "support/ScreensTestSupport.h"

#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"
#include "Widgets/Button_Sheen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Rururuvo::Button_Sheen;
using Torvane::Vector2;
using Torvane::Widget_PushButton;

namespace {

// The sheen over a button, with the shipped glint sprite.
class Button_SheenGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 240; }

    void SetUp() override
    {
        GLTest::SetUp();
        // The old severity must be saved before it is overwritten, as TearDown puts it back.
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
        useScreenProjection();
        Torvane::FileManager::reset();
        // The path is added after the reset, to the new default handler; the sprite files are
        // found through it.
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        Torvane::TextureManager::reset();
        ScreensTest::installScreenLoader();
    }

    void TearDown() override
    {
        // Screens go first, then textures, then files, so that each manager is reset before the
        // ones it may draw on.
        Torvane::ScreenManager::reset();
        Torvane::TextureManager::reset();
        Torvane::FileManager::reset();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
    }

    static std::string animation(const Button_Sheen& sheen)
    {
        // With no current animation the result is an empty string, so a comparison with a phase
        // name fails instead of following a null pointer.
        const auto current = sheen.mShine->getCurrentAnimation();
        return current ? current->getName() : std::string();
    }

    int drawnPixels(Button_Sheen& sheen)
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        Torvane::SpriteBatch batch;
        batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        sheen.draw(&batch);
        // The batch gathers sprites until it is flushed, so the pixels may be read only after
        // this.
        batch.flush();
        const std::vector<uint8_t> rgba = gl().readAll();
        int lit = 0;
        // Alpha is the fourth byte of each pixel, so the loop reads bytes 3, 7, 11 and so on. The
        // target was cleared to alpha 0, so even a black pixel of the glint counts.
        for (size_t i = 3; i < rgba.size(); i += 4)
            lit += rgba[i] != 0;
        return lit;
    }

private:
    int32_t mSavedSeverity = 0;
};

TEST_F(Button_SheenGLTest, TheShippedGlintHasItsThreePhases)
{
    // The sheen keeps working on the button through this pointer, so the button is declared first
    // and destroyed last.
    Widget_PushButton button(7, Vector2(100.0f, 100.0f), Vector2(110.0f, 50.0f));
    Button_Sheen sheen(70, &button, "/Sprites/shineanimation.sprite");
    for (const char* name : {"startShine", "shine", "endShine"}) {
        const auto loaded = sheen.mShine->getAnimation(name);
        ASSERT_TRUE(loaded) << name;
        EXPECT_FALSE(loaded->getFrames().empty()) << name;
    }
    // One layer above the button puts the glint over its face.
    EXPECT_EQ(sheen.mShine->getLayer(), button.getLayer() + 1);
    EXPECT_EQ(sheen.getLayer(), button.getLayer() + 1);
}

TEST_F(Button_SheenGLTest, TheGlideEndsAndHoldsWhereTheButtonsAspectSays)
{
    // The aspects are 110 / 50 = 2.2 and 100 / 50 = 2.0; the wider button glides further, to 0.4
    // instead of 0.32, and holds at 0.54 instead of 0.52.
    const struct {
        Vector2 size;
        float glideEnd;
        float holdAt;
    } cases[] = {{Vector2(110.0f, 50.0f), 0.4f, 0.54f}, {Vector2(100.0f, 50.0f), 0.32f, 0.52f}};
    for (const auto& c : cases) {
        Widget_PushButton button(7, Vector2(100.0f, 100.0f), c.size);
        Button_Sheen sheen(70, &button, "/Sprites/shineanimation.sprite");
        Torvane::Widget::WidgetActionRet ret;
        EXPECT_FALSE(sheen.update(0.005f, ret));
        EXPECT_EQ(animation(sheen), "startShine");
        sheen.update(0.05f, ret);
        EXPECT_EQ(animation(sheen), "shine");
        EXPECT_FLOAT_EQ(sheen.mShineX, 0.02f);

        // Exactly at the end of the glide the glint only moves.
        sheen.mShineX = c.glideEnd;
        // Called directly, this places the glint for the new mShineX without any time passing,
        // which tests the limit itself: at 0.4 the glide still counts as running.
        sheen.updateShinePos();
        EXPECT_EQ(animation(sheen), "shine") << c.size.x;
        const float glideX = sheen.mShine->getLocalPosition().x;
        // The smallest step past the limit changes the phase and makes mShineX jump, for the first
        // case from 0.4 to 0.54.
        sheen.update(0.001f, ret);
        EXPECT_EQ(animation(sheen), "endShine") << c.size.x;
        EXPECT_FLOAT_EQ(sheen.mShineX, c.holdAt) << c.size.x;
        EXPECT_LT(sheen.mShine->getLocalScale().x, 0.0f) << "the ending glint is mirrored";
        EXPECT_NE(sheen.mShine->getLocalPosition().x, glideX);

        // Held there until the sweep passes 0.6, then hidden for the pause.
        const Vector2 held = sheen.mShine->getLocalPosition();
        sheen.update(0.05f, ret);
        EXPECT_EQ(sheen.mShine->getLocalPosition(), held) << c.size.x;
        // The bound of 1.0 ends the loop even if the state never changes; the checks after it then
        // fail.
        while (sheen.mState == Button_Sheen::STATE_SWEEP && sheen.mShineX < 1.0f)
            sheen.update(0.01f, ret);
        EXPECT_EQ(sheen.mState, Button_Sheen::STATE_PAUSE_BEFORE_PULSE);
        EXPECT_GT(sheen.mShineX, 0.6f);
        EXPECT_FALSE(sheen.mShine->mVisible);
    }
}

TEST_F(Button_SheenGLTest, TheButtonPulsesOnceAndReturnsExactlyToItsRestScale)
{
    Widget_PushButton button(7, Vector2(100.0f, 100.0f), Vector2(110.0f, 50.0f));
    Button_Sheen sheen(70, &button, "/Sprites/shineanimation.sprite");
    // The rest scale is uneven and differs from 1, so a pulse that returned to 1 or to equal sides
    // would be noticed.
    sheen.setRegularSize(Vector2(1.25f, 0.75f));
    Torvane::Widget::WidgetActionRet ret;
    const float dt = 1.0f / 60.0f;
    int updates = 0;
    // The updates counter runs on through all three loops, so 400, 600 and 700 are limits on the
    // total: at 60 updates a second the first allows about 6.7 seconds.
    while (sheen.mState != Button_Sheen::STATE_PULSE && updates < 400)
        sheen.update(dt, ret), ++updates;
    ASSERT_EQ(sheen.mState, Button_Sheen::STATE_PULSE);
    bool grew = false;
    bool shrank = false;
    while (sheen.mState == Button_Sheen::STATE_PULSE && updates < 600) {
        sheen.update(dt, ret), ++updates;
        // Both flags stay set once raised, since a single update sees only one side of the wave.
        // One percent of 1.25 is 0.0125, so x moves between about 1.2375 and 1.2625.
        grew = grew || button.getLocalScale().x > 1.25f;
        shrank = shrank || button.getLocalScale().x < 1.25f;
    }
    EXPECT_TRUE(grew && shrank) << "one sine period of +-1 %";
    EXPECT_EQ(sheen.mState, Button_Sheen::STATE_PAUSE_AFTER_PULSE);
    EXPECT_EQ(button.getLocalScale(), Vector2(1.25f, 0.75f));
    while (sheen.mState == Button_Sheen::STATE_PAUSE_AFTER_PULSE && updates < 700)
        sheen.update(dt, ret), ++updates;
    EXPECT_EQ(sheen.mState, Button_Sheen::STATE_SWEEP) << "and the next sweep begins";
}

TEST_F(Button_SheenGLTest, NoTimePassesDuringTransitionsOrForEmptyFrames)
{
    Widget_PushButton button(7, Vector2(100.0f, 100.0f), Vector2(110.0f, 50.0f));
    Button_Sheen sheen(70, &button, "/Sprites/shineanimation.sprite");
    Torvane::Widget::WidgetActionRet ret;
    sheen.update(0.1f, ret);
    // The glint must be visible here, or the count of zero at the end would prove nothing about
    // transitions.
    EXPECT_GT(drawnPixels(sheen), 0);
    const float shineX = sheen.mShineX;
    const Vector2 position = sheen.mShine->getLocalPosition();

    sheen.update(0.0f, ret);
    sheen.update(-0.5f, ret);
    EXPECT_EQ(sheen.mShineX, shineX);

    Torvane::ScreenManager::pushScreen(3);
    Torvane::ScreenManager::commitScreenChanges(1, 0.5f);
    // Without a running transition the next update would move the sweep.
    ASSERT_TRUE(Torvane::ScreenManager::isTransitioning());
    sheen.update(0.1f, ret);
    EXPECT_EQ(sheen.mShineX, shineX);
    EXPECT_EQ(sheen.mShine->getLocalPosition(), position);

    // The glint has not moved since it was last drawn, so the transition alone accounts for the
    // empty target.
    EXPECT_EQ(drawnPixels(sheen), 0) << "nor is it drawn";
}

} // namespace
