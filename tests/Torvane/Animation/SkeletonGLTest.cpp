/*
 * Loads the critter's skeleton from the content tree, poses it and compares pixels of the drawn
 * frame with exact colours. SetUp starts the load and receives the skeleton through a callback;
 * the tests play an animation straight on its AnimationManager, advance it with update and then
 * call drawFrame. Bone angles, positions and scales are checked next to the pixels, so a failure
 * shows whether the pose or the drawing is off.
 */
#include "ContentGLFixture.h"

#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Torvane;
using TestSupport::Pixel;

// Compared for equality, so they hold only while texels reach the frame unblended.
const Pixel kOrange{230, 120, 40, 255};
const Pixel kBodyRim{170, 80, 20, 255};
const Pixel kYellow{240, 210, 60, 255};
const Pixel kBrown{120, 70, 30, 255};
const Pixel kEye{20, 20, 20, 255};

// The game's critter skeleton from the content tree, drawn with the screen
// projection (y down) at (32, 32): body 20 x 14, head 12 x 12 ten pixels up,
// arm 4 x 12 at the body's right edge, five pixels down.
class SkeletonGLTest : public AnimationTestSupport::ContentGLTest {
protected:
    void SetUp() override
    {
        ContentGLTest::SetUp();
        // Nearest filtering keeps neighbouring texels from mixing. It is set before the skeleton
        // is loaded, ahead of any drawing from the atlas.
        TextureSettings nearest;
        nearest.minFilter = GL_NEAREST;
        nearest.magFilter = GL_NEAREST;
        TextureManager::getManager()->setTextureSettings("/Skeletons/Critter/critter_atlas.png", nearest);

        // The tests count on the callback having run by the time SetUp returns, and check
        // mSkeleton for null before using it.
        Skeleton::loadSkeletonWithCallback("/Skeletons/Critter/critter.xml",
                                           SharedPtr<Callback>(new MemberCallback<SkeletonGLTest>(
                                               this, &SkeletonGLTest::_loaded)),
                                           Vector2(32, 32), 0.0f, Vector2(1, 1), "critter");
    }

    void TearDown() override
    {
        // The skeleton handed to _loaded belongs to the test, which frees it before the base
        // fixture is torn down.
        delete mSkeleton;
        ContentGLTest::TearDown();
    }

    void drawFrame()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        mSkeleton->draw(&batch);
        batch.flush();
    }

    Skeleton* mSkeleton = nullptr;
    int mLoadCalls = 0;

private:
    void _loaded(void* data)
    {
        ++mLoadCalls;
        mSkeleton = static_cast<Skeleton::SkeletonLoadedParameters*>(data)->skeleton;
    }
};

TEST_F(SkeletonGLTest, ContentCritterLoadsWithItsTwoAnimations)
{
    ASSERT_EQ(mLoadCalls, 1);
    ASSERT_NE(mSkeleton, nullptr);
    EXPECT_EQ(mSkeleton->getBones().size(), 3u);
    EXPECT_EQ(mSkeleton->getSprites().size(), 3u);
    EXPECT_EQ(mSkeleton->getSprite("headSprite")->getAnimations().size(), 2u);
    const AnimationManager& manager = mSkeleton->getAnimationManager();
    ASSERT_EQ(manager.getAnimations().size(), 2u);
    EXPECT_FLOAT_EQ(manager.getAnimation("wave")->getLength(), 1.0f);
    EXPECT_FLOAT_EQ(manager.getAnimation("hop")->getLength(), 0.5f);
}

TEST_F(SkeletonGLTest, SpritesDrawInLocalLayerOrder)
{
    ASSERT_NE(mSkeleton, nullptr);
    drawFrame();
    EXPECT_EQ(gl().pixel(32, 34), kOrange);
    // At rest the head spans rows 16 to 28 and the body starts at row 25, so row 26 lies in both.
    // Likewise the body ends at column 42 and the arm covers 40 to 44: column 41 is shared, column
    // 43 is arm alone.
    EXPECT_EQ(gl().pixel(32, 26), kYellow) << "the head (layer 2) covers the body (layer 0)";
    EXPECT_EQ(gl().pixel(41, 35), kBodyRim) << "the body covers the arm (layer -1)";
    EXPECT_EQ(gl().pixel(43, 35), kBrown);
    EXPECT_EQ(gl().pixel(29, 20), kEye);
}

TEST_F(SkeletonGLTest, WaveSwingsTheArmAndBlinksHalfWay)
{
    ASSERT_NE(mSkeleton, nullptr);
    AnimationManager& manager = mSkeleton->getAnimationManager();
    manager.playAnimation("wave", APM_LOOP, -1);
    EXPECT_EQ(mSkeleton->getSprite("headSprite")->getCurrentAnimation()->getName(), "open");

    mSkeleton->update(0.25f);
    EXPECT_NEAR(mSkeleton->getBone("arm")->getLocalAngle(), 0.3f, 1e-5f);
    const Vector2 hand = mSkeleton->getSprite("armSprite")->getWorldPosition();
    // The arm sprite hangs 5 px below its bone at (42, 32), and the turn swings it to about (40.5,
    // 36.8).
    EXPECT_NEAR(hand.x, 42.0f - 5.0f * std::sin(0.3f), 1e-4f);
    EXPECT_NEAR(hand.y, 32.0f + 5.0f * std::cos(0.3f), 1e-4f);
    drawFrame();
    EXPECT_EQ(gl().pixel(29, 21), kYellow) << "eyes open";

    // Brings the time to 0.6 s, past the middle of the one-second wave.
    mSkeleton->update(0.35f);
    EXPECT_EQ(mSkeleton->getSprite("headSprite")->getCurrentAnimation()->getName(), "blink");
    drawFrame();
    EXPECT_EQ(gl().pixel(29, 21), kEye) << "eyes shut";
}

TEST_F(SkeletonGLTest, HopLiftsTheBodyAtWholeFrames)
{
    ASSERT_NE(mSkeleton, nullptr);
    mSkeleton->getAnimationManager().playAnimation("hop", APM_ONCE, 0);
    mSkeleton->update(0.37f);
    // Applied at 0.3 s: 1/5 of the way down from the top at 0.25 s.
    EXPECT_NEAR(mSkeleton->getBone("body")->getLocalPosition().y, -4.8f, 1e-4f);
    EXPECT_NEAR(mSkeleton->getBone("head")->getLocalScale().x, 1.16f, 1e-4f);
    EXPECT_NEAR(mSkeleton->getBone("head")->getLocalScale().y, 0.84f, 1e-4f);
    drawFrame();
    // The body spans rows 20.2 to 34.2 now: its lower rim is row 33.
    EXPECT_EQ(gl().pixel(32, 33), kBodyRim);
    // At rest the body reaches down to row 39, so an empty pixel here shows that it has risen.
    EXPECT_EQ(gl().pixel(32, 35), (Pixel{0, 0, 0, 0}));
}

} // namespace
