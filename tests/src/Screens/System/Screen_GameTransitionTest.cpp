/*
 * Checks the screen shown between two parts of the game, which can release characters and sounds
 * while nothing else needs them. The fixture creates two actors and one sound group, so that there
 * is something to release. A test pushes screen 31 behind a fade, waits for the fade to end, and
 * then counts updates: the release and message 115 belong to the third one. The actors and the
 * sound manager are global, so they are built and torn down anew for each case.
 */
#include "support/ScreenContentFixture.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Screens/System/Screen_GameTransition.h"
#include "Sound/SoundManager.h"

#include <gtest/gtest.h>

using Rururuvo::Screen_GameTransition;
using Torvane::CharacterManager;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

class GameTransitionTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        const char* layout = "/Data/SN_GameTransition.xml";
        files->add(layout, ScreensTest::readFile(std::string(CONTENT_DIR) + layout));
        // Starts from an empty character manager, so that the two actors are the only ones and
        // finding them gone later can be put down to the screen.
        CharacterManager::reset();
        CharacterManager::getInstancePtr()->createSkeletonActorWithID(0);
        CharacterManager::getInstancePtr()->createSkeletonActorWithID(1);
        Torvane::SoundManager::teardown();
        // The output is chosen before the first use of the new manager, so that the test does not
        // depend on an audio device.
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;
        files->add("/Audio/sounds.xml", "<SoundList><Group id=\"10\"><Sound filename=\"/Sfx/a.wav\"/></Group>"
                                        "</SoundList>");
        Torvane::SoundManager::getInstancePtr()->init("/Audio/sounds.xml", 16000);
        ScreensTest::screenMakers()[31] = [] { return new Screen_GameTransition(); };
    }

    void TearDown() override
    {
        // The global managers used here are cleared before the base fixture goes, in the reverse
        // order of SetUp.
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        CharacterManager::reset();
        ScreenContentTest::TearDown();
    }

    // As the choosers do: the stack cleared, 31 pushed behind a fade.
    static void pushBehindFade(const PropertyList& properties)
    {
        Torvane::ScreenManager::pushScreen(3);
        Torvane::ScreenManager::commitScreenChanges();
        frames(1);
        Torvane::ScreenManager::popAllScreens();
        Torvane::ScreenManager::pushScreen(31, properties);
        Torvane::ScreenManager::commitScreenChanges(1, 0.5f);
    }

    static int updatesUntilFadeEnds()
    {
        // The fade may not start on the very first frame, so up to 5 frames are spent waiting for
        // it and are not counted. The limit of 200 keeps an endless fade from hanging the test;
        // the caller checks for it.
        int updates = 0;
        while (!Torvane::ScreenManager::isTransitioning() && updates < 5)
            frames(1), ++updates;
        updates = 0;
        while (Torvane::ScreenManager::isTransitioning() && updates < 200)
            frames(1), ++updates;
        return updates;
    }
};

TEST_F(GameTransitionTest, TheThirdUpdateAfterTheFadeReleasesTheGameAndAnnouncesItOnce)
{
    const struct {
        bool key;
        bool released;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        // A case that releases its actors and sounds leaves nothing for the next one, so each case
        // builds the whole fixture again and takes it down at the end.
        SetUp();
        PropertyList keys;
        if (c.key)
            keys.setValueForKey("UnloadCharacters", Property(1));
        pushBehindFade(keys);
        ASSERT_LT(updatesUntilFadeEnds(), 200);
        EXPECT_EQ(bus->count(115), 0) << "nothing during the fade";
        EXPECT_NE(CharacterManager::getInstancePtr()->getSkeletonActorWithID(0), nullptr);
        // The first two updates after the fade must change nothing, so that the layout gets onto
        // the display before the release can hold up a frame.
        frames(2);
        EXPECT_EQ(bus->count(115), 0) << "two updates show the layout";
        frames(1);
        EXPECT_EQ(bus->count(115), c.released ? 1 : 0);
        EXPECT_EQ(CharacterManager::getInstancePtr()->getSkeletonActorWithID(0) == nullptr, c.released);
        EXPECT_EQ(CharacterManager::getInstancePtr()->getSkeletonActorWithID(1) == nullptr, c.released);
        EXPECT_EQ(Torvane::SoundManager::getInstancePtr()->getSoundGroups().empty(), c.released)
            << "a fresh, empty sound manager";
        // The back key and ten more frames must neither send the message again nor remove the
        // screen.
        Torvane::ScreenManager::mBackKeyPressed = true;
        frames(10);
        EXPECT_EQ(bus->count(115), c.released ? 1 : 0);
        EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{31}));
        TearDown();
    }
    // The loop has just torn the fixture down, and the test framework will do so once more after
    // the test. This gives it a complete fixture to work on.
    SetUp();
}

} // namespace
