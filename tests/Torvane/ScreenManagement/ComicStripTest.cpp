/*
 * Drives ComicStrip without drawing and checks its panels, camera views, transitions, sounds and
 * shakes. The helpers panel and addSound build the property lists, and null textures serve as
 * pictures because nothing is rendered. The first handleTouch starts panel 0; from then on update
 * moves time forward, and further taps cut a pan short. The tests read the strip's members
 * directly, above all mNextPanel, which is the index of the panel on show plus one.
 */
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ComicStrip.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "ScreenManagement/Transition_Fade.h"
#include "ScreenManagement/Transition_Wipe.h"
#include "Utilities/PropertyList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Torvane;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Records the sound groups it is asked to play, with the panel on show.
class RecordingStrip : public ComicStrip {
public:
    std::vector<std::string> mPlayed;

protected:
    // Stores "panel:group" in place of playing a sound. mNextPanel already points past the panel
    // on show, so 1 is taken off: group 10 on the first panel gives "0:10".
    void _playSound(int group) override
    {
        mPlayed.push_back(std::to_string(mNextPanel - 1) + ":" + std::to_string(group));
    }
};

// A transition named here runs when its panel is left, not when it is entered. Its length is 0.5 s
// for all panels built this way.
PropertyList panel(float duration, int transition = ComicStrip::NO_TRANSITION)
{
    PropertyList properties;
    properties.setValueForKey("Duration", Property(duration));
    properties.setValueForKey("Transition", Property(transition));
    properties.setValueForKey("TransitionLength", Property(0.5f));
    return properties;
}

// The number becomes part of both keys, as in "SoundIndex0" and "SoundDelay0". Numbers have to run
// from 0 without a gap to be read. The delay is in seconds of panel time.
void addSound(PropertyList& properties, int n, int group, float delay)
{
    properties.setValueForKey("SoundIndex" + std::to_string(n), Property(group));
    properties.setValueForKey("SoundDelay" + std::to_string(n), Property(delay));
}

class ComicStripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedScreenSize = ScreenCoord::sScreenSize;
        // The width of 320 sets the distance between panels, so the camera positions expected
        // below depend on it.
        ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        TransitionLoader::reset();
    }
    void TearDown() override { ScreenCoord::sScreenSize = mSavedScreenSize; }

    Vector2 mSavedScreenSize;
};

// With nothing to show, the tap and the advance report false, while update reports true for a
// strip that is done.
TEST_F(ComicStripTest, WithoutPanelsTheFirstTapEndsItAndNothingBreaks)
{
    ComicStrip strip;
    EXPECT_FALSE(strip.handleTouch());
    EXPECT_TRUE(strip.update(0.1f));
    EXPECT_FALSE(strip.advancePanel());
}

TEST_F(ComicStripTest, EachPanelPansFromItsStartViewToItsEndViewThenTheNextStarts)
{
    ComicStrip strip;
    PropertyList first = panel(0.25f);
    // The rectangle's origin is an offset from the panel's centre. Panel 0 is centred at x = 320 /
    // 2 = 160, so -40 puts the camera at 120.
    first.setValueForKey("StartRect", Property(Rect(-40.0f, 10.0f, 160.0f, 240.0f)));
    first.setValueForKey("EndRect", Property(Rect(40.0f, -10.0f, 320.0f, 480.0f)));
    strip.addPanel(SharedPtr<Texture>(), first);
    strip.addPanel(SharedPtr<Texture>(), panel(0.25f));

    ASSERT_TRUE(strip.handleTouch());
    // Panels lie one screen width apart; views are relative to the panel.
    EXPECT_FLOAT_EQ(strip.mCamera->getPosition().x, 120.0f);
    EXPECT_FLOAT_EQ(strip.mCamera->getPosition().y, 10.0f);
    EXPECT_FLOAT_EQ(strip.mCamera->getSize().x, 160.0f);

    bool done = false;
    // The limit of 100 updates keeps the test from hanging if the panel does not end. Leaving
    // panel 0 must not report the strip as done, as another one follows.
    for (int i = 0; i < 100 && strip.mNextPanel == 1; ++i)
        done = strip.update(0.05f);
    EXPECT_FALSE(done);
    ASSERT_EQ(strip.mNextPanel, 2);
    // Panel 1 has no view of its own and gets its centre: 320 + 160 = 480.
    EXPECT_FLOAT_EQ(strip.mCamera->getPosition().x, 480.0f);
    EXPECT_FLOAT_EQ(strip.mCamera->getPosition().y, 0.0f);

    for (int i = 0; i < 100 && !done; ++i)
        done = strip.update(0.05f);
    EXPECT_TRUE(done);
    // Once the strip is done, a tap has nothing left to start.
    EXPECT_FALSE(strip.handleTouch());
}

// The same tap has two outcomes, depending on the panel being left: panel 0 has no transition and
// is cut, panel 1 has a wipe and starts it.
TEST_F(ComicStripTest, ATapMidPanSkipsToTheNextPanelOrStartsItsTransition)
{
    ComicStrip strip;
    strip.addPanel(SharedPtr<Texture>(), panel(5.0f));
    strip.addPanel(SharedPtr<Texture>(), panel(5.0f, TransitionLoader::TT_WIPE));
    strip.addPanel(SharedPtr<Texture>(), panel(5.0f));
    ASSERT_TRUE(strip.handleTouch());
    strip.update(0.1f);

    // No transition: the next panel starts at once.
    EXPECT_TRUE(strip.handleTouch());
    EXPECT_EQ(strip.mNextPanel, 2);
    EXPECT_EQ(strip.mRunningTransition, nullptr);
    strip.update(0.1f);

    // With one: the wipe runs and a tap during it is refused.
    EXPECT_TRUE(strip.handleTouch());
    EXPECT_NE(dynamic_cast<Transition_Wipe*>(strip.mRunningTransition), nullptr);
    EXPECT_FLOAT_EQ(strip.mRunningTransition->mDuration, 0.5f);
    EXPECT_FALSE(strip.handleTouch());

    // The next panel starts under the cover, at the transition's middle.
    std::vector<int> panelsDuring;
    // Steps of 1/32 s are exact in binary, so the times add up without rounding. A wipe of 0.5 s
    // takes 16 of them and its middle falls at the eighth.
    while (strip.mRunningTransition) {
        strip.update(1.0f / 32.0f);
        panelsDuring.push_back(strip.mNextPanel);
    }
    ASSERT_GE(panelsDuring.size(), 16u);
    // Entry 7 is taken after eight updates, at 0.25 s, and still shows panel 1. Entry 9 is two
    // updates later, with panel 2 started. Entry 8 lies on the change and is left open.
    EXPECT_EQ(panelsDuring[7], 2);
    EXPECT_EQ(panelsDuring[9], 3);
    EXPECT_EQ(panelsDuring.back(), 3);
}

// No tap is used after the first one: the end of the pan itself has to start the fade.
TEST_F(ComicStripTest, APanWithATransitionHandsOverThroughItWhenItEnds)
{
    ComicStrip strip;
    strip.addPanel(SharedPtr<Texture>(), panel(0.1f, TransitionLoader::TT_FADE));
    strip.addPanel(SharedPtr<Texture>(), panel(0.1f));
    strip.handleTouch();
    bool sawFade = false;
    for (int i = 0; i < 200 && strip.mNextPanel == 1; ++i) {
        strip.update(1.0f / 32.0f);
        sawFade = sawFade || dynamic_cast<Transition_Fade*>(strip.mRunningTransition) != nullptr;
    }
    EXPECT_TRUE(sawFade);
    EXPECT_EQ(strip.mNextPanel, 2);
    // The next panel starts halfway through the fade, so the fade is still running when the loop
    // ends.
    EXPECT_NE(strip.mRunningTransition, nullptr);
}

TEST_F(ComicStripTest, ATypeThatMakesNoTransitionCutsStraightToTheNextPanel)
{
    ComicStrip strip;
    // 42 is a type for which no transition is made. The strip must then move on at once and not
    // wait for a cover.
    strip.addPanel(SharedPtr<Texture>(), panel(5.0f, 42));
    strip.addPanel(SharedPtr<Texture>(), panel(5.0f));
    strip.handleTouch();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(strip.handleTouch());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(strip.mNextPanel, 2);
    EXPECT_EQ(strip.mRunningTransition, nullptr);
}

TEST_F(ComicStripTest, EachPanelPlaysItsOwnSoundsInOrderOnePerUpdate)
{
    RecordingStrip strip;
    // Groups 11 and 12 fall due at the same moment, which shows that one update plays at most one
    // sound.
    PropertyList first = panel(0.5f);
    addSound(first, 0, 10, 0.0f);
    addSound(first, 1, 11, 0.2f);
    addSound(first, 2, 12, 0.2f);
    PropertyList second = panel(0.5f);
    PropertyList third = panel(0.5f);
    addSound(third, 0, 30, 0.0f);
    addSound(third, 1, 31, 0.0f);
    // A gap in the numbering ends the list.
    addSound(third, 3, 99, 0.0f);
    strip.addPanel(SharedPtr<Texture>(), first);
    strip.addPanel(SharedPtr<Texture>(), second);
    strip.addPanel(SharedPtr<Texture>(), third);
    // The sounds of all panels lie in one list, and the counts divide it. Panel 2 starts at entry
    // 3 + 0 = 3, so the entries of panels left early must be stepped over.
    EXPECT_THAT(strip.mSoundGroups, ElementsAre(10, 11, 12, 30, 31));
    EXPECT_THAT(strip.mSoundCounts, ElementsAre(3, 0, 2));

    strip.handleTouch();
    strip.update(0.1f);
    EXPECT_THAT(strip.mPlayed, ElementsAre("0:10"));
    strip.update(0.1f);
    // Panel time is now 0.2 s, so both 11 and 12 are due; 12 waits for the next update.
    EXPECT_THAT(strip.mPlayed, ElementsAre("0:10", "0:11"));
    strip.update(0.01f);
    EXPECT_THAT(strip.mPlayed, ElementsAre("0:10", "0:11", "0:12"));

    // Skipped panels play nothing; panel 2 plays the 4th and 5th entries.
    strip.mPlayed.clear();
    // Moves to panel 1, which has no sounds, so nothing may be played there.
    strip.handleTouch();
    strip.update(0.01f);
    EXPECT_THAT(strip.mPlayed, IsEmpty());
    // Moves to panel 2. Its two sounds, both due at 0, take two updates, and the third update
    // finds nothing left.
    strip.handleTouch();
    strip.update(0.01f);
    strip.update(0.01f);
    strip.update(0.01f);
    EXPECT_THAT(strip.mPlayed, ElementsAre("2:30", "2:31"));
}

TEST_F(ComicStripTest, SoundsOfAPanelStartedByTheLastUpdateOfTheOneBefore)
{
    // Panel 0 has more sounds than panel 1; the pan of panel 0 ends before
    // they have all played, and panel 1 must not read past its own.
    RecordingStrip strip;
    PropertyList first = panel(0.05f);
    // Due at 5 s on a panel that lasts 0.05 s, so neither sound can play before the panel ends.
    addSound(first, 0, 10, 5.0f);
    addSound(first, 1, 11, 5.0f);
    strip.addPanel(SharedPtr<Texture>(), first);
    PropertyList second = panel(0.05f);
    addSound(second, 0, 20, 0.0f);
    strip.addPanel(SharedPtr<Texture>(), second);
    strip.handleTouch();
    // 20 updates cover 1 s, enough for both panels to end but well short of the 5 s delays.
    for (int i = 0; i < 20; ++i)
        strip.update(0.05f);
    EXPECT_THAT(strip.mPlayed, ElementsAre("1:20"));
}

TEST_F(ComicStripTest, AShakeWithoutDelayShakesThePanelAsItStartsAndOnlyOnce)
{
    ComicStrip strip;
    strip.addPanel(SharedPtr<Texture>(), panel(0.05f));
    // With no pan time and a pause of 3 s the panel stays on show with a still view, so camera
    // movement can only come from the shake.
    PropertyList shaking = panel(0.0f);
    shaking.setValueForKey("PostPause", Property(3.0f));
    shaking.setValueForKey("CameraShake", Property(2));
    shaking.setValueForKey("CameraShakeDelay", Property(0.0f));
    strip.addPanel(SharedPtr<Texture>(), shaking);
    strip.handleTouch();
    while (strip.mNextPanel == 1)
        strip.update(0.05f);
    // Started inside that update, with the shake fired at panel time 0.
    EXPECT_EQ(strip.mCameraShakes[1], 0);
    // The shake swings around the centre of panel 1: 320 + 160 = 480.
    EXPECT_FLOAT_EQ(strip.mCamera->getShakeOrigin().x, 480.0f);

    float largest = 0.0f;
    for (int i = 0; i < 20; ++i) {
        strip.update(0.05f);
        // The view rests at y = 0, so the distance from 0 is the shake's own offset.
        largest = std::max(largest, std::fabs(strip.mCamera->getPosition().y));
    }
    EXPECT_GT(largest, 0.1f);
    // Over, and not started again while the panel stays on show.
    for (int i = 0; i < 20; ++i)
        strip.update(0.05f);
    // After 40 updates, or 2 s, the shake has died down. The ten that follow compare for exact
    // equality and still end inside the 3 s pause.
    const float settled = strip.mCamera->getPosition().y;
    for (int i = 0; i < 10; ++i) {
        strip.update(0.05f);
        EXPECT_EQ(strip.mCamera->getPosition().y, settled);
    }
    EXPECT_EQ(strip.mNextPanel, 2);
}

} // namespace
