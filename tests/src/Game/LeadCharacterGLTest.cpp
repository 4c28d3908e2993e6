#include "Torvane/Animation/ContentGLFixture.h"

#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Graphics/SpriteBatch.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Torvane;

// The lead character as the game loads it: the shipped skeleton with each of
// its shipped descriptions, drawn at half size on the 64 x 64 target in
// screen coordinates (y down), so the actor mirrors the y-up rig as the
// menus do.
class LeadCharacterGLTest : public AnimationTestSupport::ContentGLTest {
protected:
    void SetUp() override
    {
        ContentGLTest::SetUp();
        Random::seed(3);
    }

    std::unique_ptr<SkeletonActor> load(const std::string& skeleton, const std::string& description)
    {
        std::unique_ptr<SkeletonActor> actor(new SkeletonActor());
        actor->loadSkeletonWithAnimationDescriptions("pobble", skeleton, description);
        return actor;
    }

    void drawFrame(SkeletonActor& actor)
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        actor.draw(&batch, true, true);
        batch.flush();
    }
};

TEST_F(LeadCharacterGLTest, DeclaresEverySceneAndGroupTheGamePlays)
{
    for (const char* description : {"/Animations/pobbleNew.xml", "/Animations/PobbleNew.xml"}) {
        SCOPED_TRACE(description);
        std::unique_ptr<SkeletonActor> actor = load("/Skeletons/pobble.skeleton", description);
        ASSERT_NE(actor->getSkeleton(), nullptr);
        ASSERT_TRUE(actor->isLoaded());
        for (const char* scene : {"MainMenu", "GeneralLevel", "FirstLevel", "LevelResults"})
            EXPECT_EQ(actor->getSceneBits().count(scene), 1u) << scene;
        for (const char* group : {"Idle", "Touch", "Win", "BombStart", "BombExplodes", "LoseNoMoreFluid",
                                  "LoseSludge", "LoseWater", "LoseContaminatedWater"})
            EXPECT_EQ(actor->getGroupBits().count(group), 1u) << group;
        const std::vector<std::string>& names = actor->getAnimationNames();
        for (const char* name : {"IdleTurnNob", "IdleBangPipes", "TouchSpooked", "TouchPullCurtain",
                                 "BombExplodesStart", "BombExplodesReaction", "TouchChuckleCycle", "Walk"})
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        for (const std::string& armature : actor->getArmatureNames())
            EXPECT_NE(actor->getSkeleton()->getAnimationManager().getAnimation(armature), nullptr) << armature;
    }
}

TEST_F(LeadCharacterGLTest, EveryGroupPlaysAnAnimationInEveryScene)
{
    std::unique_ptr<SkeletonActor> actor = load("/Skeletons/pobble.skeleton", "/Animations/PobbleNew.xml");
    ASSERT_TRUE(actor->isLoaded());
    for (const char* scene : {"MainMenu", "GeneralLevel", "FirstLevel", "LevelResults"}) {
        actor->init(Vector2(32, 60), scene, Vector2(0.5f, 0.5f), true);
        for (const char* group : {"Idle", "Touch", "Win", "BombStart", "BombExplodes", "LoseWater"}) {
            actor->playAnimationFromGroup(group, SkeletonActor::SOUND_STATE_OFF, APM_ONCE, 1, false);
            EXPECT_FALSE(actor->getCurrentAnimationName().empty()) << scene << " " << group;
            actor->update(0.2f);
        }
    }
    drawFrame(*actor);
    EXPECT_EQ(gl().pixel(32, 40).a, 255) << "the body is drawn above the feet";
    EXPECT_EQ(gl().pixel(2, 2).a, 0);
}

TEST_F(LeadCharacterGLTest, LevelChooserCopyIdles)
{
    std::unique_ptr<SkeletonActor> actor = load("/Skeletons/pobble_level.skeleton", "/Animations/Pobble_Level.xml");
    ASSERT_TRUE(actor->isLoaded());
    actor->init(Vector2(32, 60), "", Vector2(0.5f, 0.5f), true);
    actor->playAnimationFromGroup("Idle", SkeletonActor::SOUND_STATE_OFF, APM_LOOP, 2, false);
    EXPECT_FALSE(actor->getCurrentAnimationName().empty());
    actor->update(0.5f);
    drawFrame(*actor);
    EXPECT_EQ(gl().pixel(32, 40).a, 255);
}

// A level draws its character under the world camera (y up) unmirrored: the
// view below maps world (x, y) to the pixel (x, 64 - y) of the other tests.
TEST_F(LeadCharacterGLTest, InALevelTheBodyStandsAboveTheFeet)
{
    for (const char* skeleton : {"/Skeletons/pobble.skeleton", "/Skeletons/pobble_level.skeleton"}) {
        SCOPED_TRACE(skeleton);
        std::unique_ptr<SkeletonActor> actor = load(skeleton, "/Animations/PobbleNew.xml");
        ASSERT_NE(actor->getSkeleton(), nullptr);
        actor->init(Vector2(32, 4), "GeneralLevel", Vector2(0.5f, 0.5f), false);
        actor->update(0.0f);
        Vector2 centre(32, 32);
        Vector2 size(64, 64);
        SpriteBatch::setCameraProjectionMatrix(centre, size);
        drawFrame(*actor);
        useScreenProjection();
        EXPECT_EQ(gl().pixel(32, 40).a, 255) << "the body is drawn above the feet";
        EXPECT_EQ(gl().pixel(2, 2).a, 0);
    }
}

Vector2 feetOf(Skeleton& skeleton)
{
    return (skeleton.getNode("foot_l")->getWorldPosition() + skeleton.getNode("foot_r")->getWorldPosition()) * 0.5f;
}

// Where the body stands over the feet, in source pixels (the actor is drawn at
// scale 1, y down): the midpoint of the feet to the body's bone.
Vector2 bodyOverFeet(Skeleton& skeleton)
{
    return skeleton.getNode("body")->getWorldPosition() - feetOf(skeleton);
}

// Every animation the menus play, faded into every other at some point of its
// course, as a tap or the idle chain does: the body stays over the feet (the
// idle bob lifts it 2 pixels, the bang stamps it 1 down, the wiggle and the
// flinch sway it at most 6 sideways), whatever the fade mixes.
TEST_F(LeadCharacterGLTest, TheBodyStaysOverTheFeetThroughEveryFade)
{
    std::unique_ptr<SkeletonActor> actor = load("/Skeletons/pobble.skeleton", "/Animations/PobbleNew.xml");
    ASSERT_TRUE(actor->isLoaded());
    Skeleton& skeleton = *actor->getSkeleton();
    const std::vector<std::string> names = {"IdleBob", "IdleTurnNob", "IdleBangPipes", "TouchSpooked",
                                            "TouchPullCurtain", "TouchChuckleCycle", "WinJump", "BombExplodesStart",
                                            "LoseSlump", "Walk"};
    actor->init(Vector2(100, 200), "MainMenu", Vector2(1, 1), true);
    actor->update(0.0f);
    const Vector2 rest = bodyOverFeet(skeleton);
    EXPECT_NEAR(rest.y, -25.0f, 0.01f) << "the body's bone stands 25 pixels above the feet's";
    for (const std::string& from : names) {
        for (const std::string& to : names) {
            SCOPED_TRACE(from + " into " + to);
            actor->playAnimation(from, 0.0f, APM_LOOP, 0, false);
            actor->update(0.25f);
            actor->playAnimation(to, 0.0f, APM_ONCE, 1, true);
            for (int frame = 0; frame < 40; ++frame) {
                actor->update(1.0f / 60.0f);
                const Vector2 gap = bodyOverFeet(skeleton) - rest;
                ASSERT_LE(std::fabs(gap.y), 2.5f) << "frame " << frame;
                ASSERT_LE(std::fabs(gap.x), 6.5f) << "frame " << frame;
            }
        }
    }
}

// A tap plays the spooked jump, faded in over the idle bob: the feet leave
// the ground as far as the body rises, and land where they stood.
TEST_F(LeadCharacterGLTest, TheTappedJumpLiftsTheFeet)
{
    std::unique_ptr<SkeletonActor> actor = load("/Skeletons/pobble.skeleton", "/Animations/PobbleNew.xml");
    ASSERT_TRUE(actor->isLoaded());
    Skeleton& skeleton = *actor->getSkeleton();
    actor->init(Vector2(100, 200), "MainMenu", Vector2(1, 1), true);
    actor->playAnimation("IdleBob", 0.0f, APM_LOOP, 0, false);
    actor->update(1.0f);
    const Vector2 ground = feetOf(skeleton);
    const float standing = skeleton.getNode("body")->getWorldPosition().y;
    actor->playAnimation("TouchSpooked", 0.0f, APM_ONCE, 1, true);
    float feetLift = 0.0f;
    float bodyLift = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        actor->update(1.0f / 60.0f);
        feetLift = std::max(feetLift, ground.y - feetOf(skeleton).y);
        bodyLift = std::max(bodyLift, standing - skeleton.getNode("body")->getWorldPosition().y);
    }
    EXPECT_GT(feetLift, 1.5f) << "the feet jump";
    EXPECT_NEAR(feetLift, bodyLift, 0.5f) << "as high as the body";
    EXPECT_NEAR(feetOf(skeleton).y, ground.y, 0.01f) << "and land where they stood";
    EXPECT_NEAR(feetOf(skeleton).x, ground.x, 0.01f);
}

} // namespace
