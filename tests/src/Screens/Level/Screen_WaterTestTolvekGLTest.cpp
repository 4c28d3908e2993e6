/*
 * Checks that the Tolvek actor plays one of two reactions when it comes into the camera's view,
 * and that it holds still while the camera moves. The fixture loads the rig from an in-memory
 * description and hands the actor to the screen. The tests then move the actor across the lower
 * edge of the view and call _updateTolvekActor() by hand. mTolvekVisible remembers whether it was
 * in view, so a reaction needs a fresh entry.
 */
#include "src/Screens/Level/WaterTestHudFixture.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "support/HeadlessGL.h"
#include "support/MemoryFiles.h"

#include <map>
#include <memory>
#include <string>

// The Tolvek actor at the bottom edge: a stand-in rig that names the two
// reactions over the shipped level skeleton's armature.
namespace {

using Torvane::Vector2;

// "Resting" and "TouchChuckle" share the armature idle_bob, so the tests tell animations apart by
// name and not by movement.
const char* const kDescription = R"(<?xml version="1.0" encoding="UTF-8"?>
<AnimationList>
  <Scenes><Scene name="BelowPobble"/></Scenes>
  <Animations>
    <Animation name="TouchChuckle" armatureName="idle_bob"><Scenes><Scene name="BelowPobble"/></Scenes></Animation>
    <Animation name="IdleFrustratedStrong" armatureName="idle_turn"><Scenes><Scene name="BelowPobble"/></Scenes></Animation>
    <Animation name="Resting" armatureName="idle_bob"><Scenes><Scene name="BelowPobble"/></Scenes></Animation>
  </Animations>
</AnimationList>
)";

class TolvekActorGLTest : public WaterTestHud::WaterTestHudBase<TestSupport::GLTest> {
protected:
    void SetUp() override
    {
        WaterTestHudBase::SetUp();
        // The character manager is shared between tests, so it is cleared before the actor is made
        // and again in TearDown.
        Torvane::CharacterManager::reset();
        // The description has to be in the memory files before
        // loadSkeletonWithAnimationDescriptions() asks for it.
        files = std::make_unique<TestSupport::MemoryFiles>(10);
        files->add("/Animations/tolvek_stand_in.xml", std::string(kDescription));
        tolvek = Torvane::CharacterManager::getInstancePtr()->createSkeletonActorWithID(1);
        tolvek->loadSkeletonWithAnimationDescriptions("TOLVEK", "/Skeletons/pobble_level.skeleton",
                                                      "/Animations/tolvek_stand_in.xml");
        // Starts at y = -10, five units below the edge of the view, so the first update finds it
        // out of sight.
        tolvek->init(Vector2(0.0f, -10.0f), "BelowPobble", Vector2(0.09f, 0.09f), false);
        screen->mTolvek = tolvek;
        // The camera view's bottom edge at y = -5.
        screen->mCameraBounds[0] = -8.0f;
        screen->mCameraBounds[1] = -5.0f;
        screen->mCameraBounds[2] = 8.0f;
        screen->mCameraBounds[3] = 7.0f;
    }

    void TearDown() override
    {
        // The screen lets go of the actor before the manager is reset, so it is not left with a
        // stale pointer.
        screen->mTolvek = nullptr;
        Torvane::CharacterManager::reset();
        files.reset();
        WaterTestHudBase::TearDown();
    }

    std::string playing() const { return tolvek->getCurrentAnimationName(); }

    Torvane::SkeletonActor* tolvek = nullptr;
    std::unique_ptr<TestSupport::MemoryFiles> files;
};

TEST_F(TolvekActorGLTest, ReactsOnceEachTimeItComesIntoView)
{
    // Without this check a description that failed to load would let the "not playing" checks
    // below pass for the wrong reason.
    ASSERT_TRUE(tolvek->getAnimations().count("TouchChuckle"));
    screen->_updateTolvekActor(kDt);
    EXPECT_FALSE(screen->mTolvekVisible);
    EXPECT_NE(playing(), "TouchChuckle");
    EXPECT_NE(playing(), "IdleFrustratedStrong");

    std::map<std::string, int> reactions;
    for (int entry = 0; entry < 40; ++entry) {
        // y = -4 is one unit above the lower edge at -5, so the actor is in view.
        tolvek->setPosition(Vector2(0.0f, -4.0f));
        screen->_updateTolvekActor(kDt);
        EXPECT_TRUE(screen->mTolvekVisible);
        ++reactions[playing()];
        // Staying in view does not react again.
        tolvek->playAnimation("Resting", Torvane::SkeletonActor::SOUND_STATE_OFF, 0.0f, Torvane::APM_LOOP, -1, true);
        // "Resting" was started by hand, so another reaction in these updates would change the
        // name that is playing.
        for (int i = 0; i < 5; ++i)
            screen->_updateTolvekActor(kDt);
        EXPECT_EQ(playing(), "Resting");
        // Leaving the view clears the flag, which makes the next entry count as a new one.
        tolvek->setPosition(Vector2(0.0f, -10.0f));
        screen->_updateTolvekActor(kDt);
        EXPECT_FALSE(screen->mTolvekVisible);
    }
    EXPECT_EQ(reactions["TouchChuckle"] + reactions["IdleFrustratedStrong"], 40);
    // About half of the reactions chuckle.
    EXPECT_GE(reactions["TouchChuckle"], 10);
    // An even choice gives about 20 of each in 40 entries, so a floor of 10 leaves wide room for
    // chance.
    EXPECT_GE(reactions["IdleFrustratedStrong"], 10);
}

TEST_F(TolvekActorGLTest, WaitsWhileTheCameraMoves)
{
    screen->mCameraController->queueMovement(Vector2(1.0f, 1.0f), Vector2(16.0f, 24.0f), 1.0f, 0.0f, 0.0f, false);
    // One update sets the queued move going, so that the controller reports an animation.
    screen->mCameraController->update(kDt);
    ASSERT_TRUE(screen->mCameraController->isAnimating());
    // The actor is well inside the view, so the moving camera is what holds the reaction back.
    tolvek->setPosition(Vector2(0.0f, -4.0f));
    screen->_updateTolvekActor(kDt);
    EXPECT_FALSE(screen->mTolvekVisible);
    EXPECT_NE(playing(), "TouchChuckle");
    EXPECT_NE(playing(), "IdleFrustratedStrong");
}

} // namespace
