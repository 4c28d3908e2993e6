/*
 * Loads the critter's skeleton and actor description from the content tree and checks loading,
 * playback and drawing, both in the actor's state and in rendered pixels. SetUp builds a new actor
 * for each test; a playback test then places it with init, starts an animation, advances time with
 * update and reads pixels after drawFrame. Both playAnimation and update can change the visible
 * props and the current animation, so the order of these calls decides what a frame shows.
 */
#include "ContentGLFixture.h"

#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Utilities/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace Torvane;

// The game's critter character from the content tree, drawn with the screen
// projection (y down) at (32, 32).
class SkeletonActorGLTest : public AnimationTestSupport::ContentGLTest {
protected:
    void SetUp() override
    {
        ContentGLTest::SetUp();
        // Follow-up animations are drawn at random, so a fixed seed makes every run take the same
        // choices.
        Random::seed(5);

        mActor.reset(new SkeletonActor());
        mActor->loadSkeletonWithAnimationDescriptions("critter", "/Skeletons/Critter/critter.xml",
                                                      "/Skeletons/critter_actor.xml");
    }

    void TearDown() override
    {
        // The actor goes before the base fixture is torn down; left to the destructor, it would
        // outlive that step.
        mActor.reset();
        ContentGLTest::TearDown();
    }

    void drawFrame()
    {
        // Clearing to alpha 0 lets a test read alpha 0 as nothing drawn at that pixel.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        mActor->draw(&batch, true, true);
        batch.flush();
    }

    AnimationManager& manager() { return mActor->getSkeleton()->getAnimationManager(); }

    std::unique_ptr<SkeletonActor> mActor;
};

TEST_F(SkeletonActorGLTest, ContentActorDescribesTheCritter)
{
    ASSERT_NE(mActor->getSkeleton(), nullptr);
    ASSERT_TRUE(mActor->isLoaded());
    EXPECT_EQ(mActor->getAnimationNames(), (std::vector<std::string>{"Wave", "Hop"}));
    EXPECT_EQ(mActor->getArmatureNames(), (std::vector<std::string>{"wave", "hop"}));
    EXPECT_FLOAT_EQ(mActor->getAnimationLength("Wave"), 1.0f);
    EXPECT_FALSE(mActor->getAnimations().at("Hop").canCrossFade);

    const int idle = mActor->getGroupBits().at("Idle");
    const int hop = mActor->getGroupBits().at("Hop");
    EXPECT_EQ(mActor->getGroupBits().at("none"), 0);
    // The size is asserted, not just expected, because entry 1 is indexed right after it.
    ASSERT_EQ(mActor->getNextGroups().at(idle).size(), 2u);
    EXPECT_EQ(mActor->getNextGroups().at(idle)[1].nextGroup, hop);
    EXPECT_EQ(mActor->getNextGroups().at(idle)[1].probability, 3);
    ASSERT_EQ(mActor->getNextGroups().at(hop).size(), 2u);
    EXPECT_EQ(mActor->getNextGroups().at(hop)[1].nextGroup, 0) << "a hop may end the chain";

    ASSERT_EQ(mActor->getProps().size(), 1u);
    const SkeletonActor::Prop* blob = mActor->getProps().at("blob");
    EXPECT_EQ(blob->sprite->getParent(), mActor->getSkeleton()->getBone("arm"));
    EXPECT_EQ(blob->sprite->getAnimations().size(), 2u);

    const auto& hopBegan = mActor->getAnimations().at("Hop").eventActions.at(AET_BEGAN);
    ASSERT_EQ(hopBegan.size(), 1u);
    EXPECT_EQ(hopBegan[0]->mKind, SkeletonActor::ACTION_SOUND);
    const auto& markers = manager().getAnimation("wave")->getMarkers();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_FLOAT_EQ(markers[0].time, 0.5f);
}

TEST_F(SkeletonActorGLTest, WaveLiftsTheBlobHalfWayUntilTheNextAnimation)
{
    ASSERT_NE(mActor->getSkeleton(), nullptr);
    mActor->init(Vector2(32, 32), "Room", Vector2(1, 1), false);
    mActor->playAnimation("Wave", SkeletonActor::SOUND_STATE_OFF, 0.0f, APM_LOOP, -1, false);
    // The marker sits at 0.5 s: 0.4 s stops short of it, and the 0.2 s added below passes it at
    // 0.6 s.
    mActor->update(0.4f);
    drawFrame();
    EXPECT_TRUE(mActor->getActiveProps().empty());
    EXPECT_EQ(gl().pixel(35, 46).a, 0) << "no blob before the marker";

    mActor->update(0.2f);
    ASSERT_EQ(mActor->getActiveProps().size(), 1u);
    Sprite* blob = mActor->getProps().at("blob")->sprite;
    EXPECT_EQ(blob->getCurrentAnimation()->getName(), "pulse");
    // The arm has turned by 0.48 rad; the blob hangs 16 px below the arm bone.
    const Vector2 at = blob->getWorldPosition();
    // The arm bone is at (42, 32), so the blob's position comes to about (34.6, 46.2), which is
    // why pixel (35, 46) is the one probed.
    EXPECT_NEAR(at.x, 42.0f - 16.0f * std::sin(0.48f), 1e-3f);
    EXPECT_NEAR(at.y, 32.0f + 16.0f * std::cos(0.48f), 1e-3f);
    drawFrame();
    EXPECT_EQ(blob->getLayer(), 1) << "one above the skeleton";
    EXPECT_EQ(gl().pixel(35, 46).a, 255) << "the blob is drawn";

    mActor->update(0.1f);
    EXPECT_GT(blob->getCurrentAnimation()->getTime(), 0.0f) << "shown props are advanced";

    mActor->playAnimation("Wave", SkeletonActor::SOUND_STATE_OFF, 0.0f, APM_LOOP, -1, false);
    // No update runs in between, so playAnimation itself must have hidden the prop.
    drawFrame();
    EXPECT_EQ(gl().pixel(35, 46).a, 0) << "a new animation hides it again";
}

TEST_F(SkeletonActorGLTest, TheCritterHopsOnlyInItsRoom)
{
    ASSERT_NE(mActor->getSkeleton(), nullptr);
    struct Row {
        const char* scene;
        std::set<std::string> followers;
    };
    const Row rows[] = {{"Stage", {"Wave"}}, {"Room", {"Wave", "Hop"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scene);
        mActor->init(Vector2(32, 32), row.scene, Vector2(1, 1), false);
        std::set<std::string> followers;
        // The sets are equal only if every permitted follower turns up at least once and no other
        // does, hence the many rounds. Each update of 1.05 s runs past the one-second wave, and
        // the follower starts within that same update.
        for (int i = 0; i < 40; ++i) {
            mActor->playAnimation("Wave", SkeletonActor::SOUND_STATE_OFF, 0.0f, APM_ONCE, 0, false);
            mActor->update(1.05f);
            followers.insert(mActor->getCurrentAnimationName());
            EXPECT_TRUE(manager().getCurrentAnimation()->isPlaying());
            if (mActor->getCurrentAnimationName() == "Hop") {
                EXPECT_FALSE(manager().isCrossFading()) << "a hop is never cross-faded into";
            }
        }
        EXPECT_EQ(followers, row.followers);
    }
}

} // namespace
