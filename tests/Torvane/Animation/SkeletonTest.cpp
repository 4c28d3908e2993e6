/*
 * Builds a small skeleton from in-memory XML and checks the resulting node tree, world transforms,
 * drawing order, animation tracks and request bookkeeping. Most tests go through load(), which
 * passes the loader a callback; the callback stores the resulting pointer in Received, which owns
 * the skeletons and deletes them with the fixture. The table of pending requests is static and so
 * outlives a test, which is why the fixture resets it before and after each one. The expected
 * values in the tests are worked out from the two XML texts and the three curves registered in
 * SetUp.
 */
#include "AnimationTestSupport.h"

#include "Animation/NodeAnimationTrack.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SpriteAnimationTrack.h"
#include "Graphics/Sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Torvane;

namespace {

// The sprites have no flip-books here, so nothing needs GL.
const char* const kRig = R"(<Skeleton name="rig" animations="/Skeletons/rig_animations.xml">
  <Bone name="root" localPos="10 0" localAngleDeg="90">
    <Bone name="child" localPos="5 0">
      <Sprite name="front" relativePath="/Skeletons/empty.sprite.xml" localLayer="3" localPos="0 2"/>
    </Bone>
    <Sprite name="back" relativePath="/Skeletons/empty.sprite.xml" localLayer="-1"/>
    <Sprite name="child" relativePath="/Skeletons/empty.sprite.xml" localLayer="5"/>
  </Bone>
  <Sprite name="orphan" relativePath="/Skeletons/empty.sprite.xml" localLayer="7"/>
  <Bone name="child" localPos="1 1"><Bone name="grandchild"/></Bone>
  <Bone name="other" localAngleRad="0.5" localScale="2 3">
    <Sprite name="front" relativePath="/Skeletons/empty.sprite.xml" localLayer="9"/>
    <Sprite name="sameLayer" relativePath="/Skeletons/empty.sprite.xml" localLayer="3"/>
  </Bone>
  <Decoration/>
</Skeleton>)";

// Mixes usable entries with ones the loader has to pass over: the rig has no node "ghost" and no
// sprite "nobody", "other" gets an x curve without its y partner, and Note is not an animation.
// The second sprite event lists its attributes in another order than the first and leaves some
// out, so lookup by name and defaults are both exercised.
const char* const kRigAnimations = R"(<Animations>
  <Animation name="turn" fps="12" forceFPS="yes">
    <NodeAnimationTrack node="child" angleRelCurvePath="/Curves/quarter.xml"/>
    <NodeAnimationTrack node="root" posXRelCurvePath="/Curves/x.xml" posYRelCurvePath="/Curves/y.xml"
                        scaleXRelCurvePath="/Curves/y.xml" scaleYRelCurvePath="/Curves/x.xml"/>
    <NodeAnimationTrack node="ghost" angleRelCurvePath="/Curves/quarter.xml"/>
    <NodeAnimationTrack node="other" posXRelCurvePath="/Curves/x.xml"/>
    <SpriteAnimationTrack sprite="front">
      <SpriteAnimationEvent time="0.25" animationName="blink" loops="true" playOffset="0.1"/>
      <SpriteAnimationEvent animationName="stare" singleFrame="true" time="2.5"/>
    </SpriteAnimationTrack>
  </Animation>
  <Animation name="empty">
    <SpriteAnimationTrack sprite="nobody">
      <SpriteAnimationEvent time="4" animationName="blink"/>
    </SpriteAnimationTrack>
  </Animation>
  <Animation/>
  <Note/>
</Animations>)";

// Owns every skeleton handed to its callback. As a fixture member it is destroyed after TearDown
// but before the AnimationFixture base, so the skeletons are deleted while the base's members
// still exist.
struct Received {
    std::vector<Skeleton*> skeletons;
    // The pointer is stored even when it is null, so a failed load shows up as a null entry rather
    // than as no entry.
    void onLoaded(void* data) { skeletons.push_back(static_cast<Skeleton::SkeletonLoadedParameters*>(data)->skeleton); }
    // The callback is bound to this object by raw pointer, so a Received must outlive any request
    // that can still be answered.
    SharedPtr<Callback> callback() { return SharedPtr<Callback>(new MemberCallback<Received>(this, &Received::onLoaded)); }
    ~Received()
    {
        // Null entries from failed loads need no check, since deleting a null pointer does
        // nothing.
        for (Skeleton* skeleton : skeletons)
            delete skeleton;
    }
};

class SkeletonTest : public AnimationTestSupport::AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        // Requests left by an earlier test would change the keys that this test's requests get.
        Skeleton::resetPendingRequests();
        files.add("/Skeletons/rig.xml", kRig);
        files.add("/Skeletons/rig_animations.xml", kRigAnimations);
        files.add("/Skeletons/empty.sprite.xml", "<Sprite/>");
        files.add("/Skeletons/wrong_root.xml", "<Animations/>");
        // Each pair is a time and a value. This curve turns evenly from 0 to a quarter circle in
        // radians over one second; the next two hold 1 and 2 for half a second, so a swapped x and
        // y is noticed.
        addCurve("/Curves/quarter.xml", {{0.0f, 0.0f}, {1.0f, 1.5707964f}});
        addCurve("/Curves/x.xml", {{0.0f, 1.0f}, {0.5f, 1.0f}});
        addCurve("/Curves/y.xml", {{0.0f, 2.0f}, {0.5f, 2.0f}});
    }

    void TearDown() override
    {
        Skeleton::resetPendingRequests();
        AnimationFixture::TearDown();
    }

    // Returns the newest skeleton received, which is the one just asked for only because the files
    // answer within the call. With files.deferred set, the callback has not run yet and the result
    // is null or an older skeleton.
    Skeleton* load(const std::string& path = "/Skeletons/rig.xml")
    {
        Skeleton::loadSkeletonWithCallback(path, received.callback(), Vector2(100.0f, 50.0f), 0.0f,
                                           Vector2(1.0f, 1.0f), "hero");
        return received.skeletons.empty() ? nullptr : received.skeletons.back();
    }

    // The rotation by 90 degrees goes through floating-point sine and cosine, so world positions
    // are compared with a tolerance instead of exactly.
    static void expectNear(const Vector2& actual, const Vector2& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    }

    Received received;
};

TEST_F(SkeletonTest, BuildsTheBoneTreeWithWorldTransformsFromTheFile)
{
    Skeleton* skeleton = load();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_STREQ(skeleton->getName(), "hero") << "the caller's name replaces the file's";
    EXPECT_EQ(skeleton->getId(), 1);
    EXPECT_EQ(skeleton->getLocalPosition(), Vector2(100.0f, 50.0f));

    Bone* root = skeleton->getBone("root");
    Bone* child = skeleton->getBone("child");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(child, nullptr);
    // A top-level bone hangs directly under the skeleton, so the position given by the caller
    // shifts all the world positions below: the root sits at (100 + 10, 50 + 0) = (110, 50).
    EXPECT_EQ(root->getParent(), skeleton);
    EXPECT_EQ(child->getParent(), root);
    EXPECT_EQ(child->getSkeleton(), skeleton);
    EXPECT_EQ(child->getId(), Bone::BONE_NODE_ID);
    EXPECT_NEAR(root->getLocalAngle(), 1.5707963f, 1e-6f);

    // The root's 90 degrees turn the child's (5, 0) into (0, 5).
    expectNear(child->getWorldPosition(), Vector2(110.0f, 55.0f));
    Sprite* front = skeleton->getSprite("front");
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->getParent(), child);
    // The sprite's (0, 2) is turned by the root's 90 degrees into (-2, 0) and added to the child's
    // (110, 55), which gives (108, 55).
    expectNear(front->getWorldPosition(), Vector2(108.0f, 55.0f));

    Bone* other = skeleton->getBone("other");
    ASSERT_NE(other, nullptr);
    // localAngleRad is taken as it stands, while the root's localAngleDeg of 90 was converted to
    // radians.
    EXPECT_FLOAT_EQ(other->getLocalAngle(), 0.5f);
    EXPECT_EQ(other->getLocalScale(), Vector2(2.0f, 3.0f));

    EXPECT_EQ(skeleton->getNode("child"), child) << "a bone wins over a sprite of the same name";
    EXPECT_EQ(skeleton->getNode("back"), skeleton->getSprite("back"));
    EXPECT_EQ(skeleton->getNode("nobody"), nullptr);
}

// The rig declares five bones and six sprites, and three of each survive. The second "child" bone
// is refused for its name and takes "grandchild" with it. Among the sprites, "orphan" has no bone,
// the second "front" repeats a name, and "sameLayer" repeats local layer 3, which the first
// "front" already holds.
TEST_F(SkeletonTest, RefusesDuplicatesAndSpritesOutsideBones)
{
    Skeleton* skeleton = load();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->getBones().size(), 3u);
    EXPECT_EQ(skeleton->getBone("grandchild"), nullptr) << "a refused bone goes with its children";
    EXPECT_EQ(skeleton->getBone("child")->getLocalPosition(), Vector2(5.0f, 0.0f)) << "the first one stays";

    EXPECT_EQ(skeleton->getSprites().size(), 3u);
    EXPECT_EQ(skeleton->getSprite("orphan"), nullptr);
    EXPECT_EQ(skeleton->getSprite("sameLayer"), nullptr);
    EXPECT_EQ(skeleton->getSprite("front")->getParent(), skeleton->getBone("child"));
    // Both sprites declared under this bone were refused, so nothing may be left attached to it.
    EXPECT_EQ(skeleton->getBone("other")->getFirstChild(), nullptr);

    // A refused bone is not adopted: its parent stays null and the caller still has to delete it.
    Bone* stray = new Bone("root", Bone::BONE_NODE_ID);
    EXPECT_FALSE(skeleton->addRootBone(stray));
    EXPECT_EQ(stray->getParent(), nullptr);
    delete stray;
}

TEST_F(SkeletonTest, SpritesDrawInLocalLayerOrderOnTheSkeletonsLayer)
{
    Skeleton* skeleton = load();
    ASSERT_NE(skeleton, nullptr);
    std::vector<std::string> order;
    for (const auto& entry : skeleton->getSpritesByLayer())
        order.push_back(entry.second->getName());
    // The local layers are -1, 3 and 5, which differs from the order in the file, where "front"
    // comes first.
    EXPECT_EQ(order, (std::vector<std::string>{"back", "front", "child"}));

    // The skeleton's layer is given to each sprite, while the local layers only order the sprites
    // among themselves.
    skeleton->setLayer(7);
    EXPECT_EQ(skeleton->getLayer(), 7);
    for (const auto& entry : skeleton->getSprites())
        EXPECT_EQ(entry.second->getLayer(), 7) << entry.first;

    // Joins after setLayer, so it must pick up layer 7 from the skeleton on being added. Local
    // layer 4 is still free between "front" and "child"; a taken one would be refused.
    Sprite* late = new Sprite("late", Vector2(), 0.0f, Vector2(1.0f, 1.0f), 0);
    ASSERT_TRUE(skeleton->addSpriteAsChildToBone(skeleton->getBone("root"), late, 4));
    EXPECT_EQ(late->getLayer(), 7);

    EXPECT_EQ(skeleton->getColor(), Color(0, 0, 0, 255));
    skeleton->setColor(Color(10, 20, 30, 40));
    EXPECT_EQ(skeleton->getSprite("back")->mColor, Color(10, 20, 30, 40));
}

// Only the change into screen space negates the y scale, so the repeated call must leave -3 rather
// than turn it back to 3. The sprites' flip and the animation manager's flag follow the setting
// both ways, but the scale does not.
TEST_F(SkeletonTest, ScreenSpaceMirrorsTheYScaleOnceAndFlipsTheSprites)
{
    Skeleton* skeleton = load();
    ASSERT_NE(skeleton, nullptr);
    skeleton->setLocalScale(Vector2(2.0f, 3.0f));
    skeleton->setScreenSpace(true);
    skeleton->setScreenSpace(true);
    EXPECT_EQ(skeleton->getLocalScale(), Vector2(2.0f, -3.0f));
    EXPECT_TRUE(skeleton->getAnimationManager().getScreenSpace());
    EXPECT_TRUE(skeleton->getSprite("front")->mFlip);

    skeleton->setScreenSpace(false);
    EXPECT_EQ(skeleton->getLocalScale(), Vector2(2.0f, -3.0f)) << "turning it off leaves the scale";
    EXPECT_FALSE(skeleton->getAnimationManager().getScreenSpace());
    EXPECT_FALSE(skeleton->getSprite("front")->mFlip);
}

TEST_F(SkeletonTest, RequestsPendingTogetherAreToldApartAndEachAnsweredOnce)
{
    // Holds the answers back until deliver(), so that both requests for the same path are pending
    // at once.
    files.deferred = true;
    Skeleton::loadSkeletonWithCallback("/Skeletons/rig.xml", received.callback(), Vector2(1.0f, 2.0f), 0.5f,
                                       Vector2(1.0f, 1.0f), "first");
    Skeleton::loadSkeletonWithCallback("/Skeletons/rig.xml", received.callback(), Vector2(3.0f, 4.0f), 0.0f,
                                       Vector2(2.0f, 2.0f), "second");
    EXPECT_EQ(Skeleton::mCallbackMap.count("/Skeletons/rig.xml"), 1u);
    // The second request cannot share the first one's key, so its number is appended to the path.
    // The same number travels in the request's user data as file_num, which lets the answer find
    // its own entry; the first request carries none.
    EXPECT_EQ(Skeleton::mCallbackMap.count("/Skeletons/rig.xml1"), 1u);
    ASSERT_EQ(files.openRequests(), 2u);
    EXPECT_FALSE(files.openUserData(0).keyExists("file_num"));
    ASSERT_TRUE(files.openUserData(1).keyExists("file_num"));
    EXPECT_EQ(files.openUserData(1)["file_num"].asInt(), 1);

    files.deliver();
    ASSERT_EQ(received.skeletons.size(), 2u);
    EXPECT_STREQ(received.skeletons[0]->getName(), "first");
    EXPECT_FLOAT_EQ(received.skeletons[0]->getLocalAngle(), 0.5f);
    EXPECT_STREQ(received.skeletons[1]->getName(), "second");
    EXPECT_EQ(received.skeletons[1]->getLocalPosition(), Vector2(3.0f, 4.0f));
    EXPECT_EQ(received.skeletons[1]->getLocalScale(), Vector2(2.0f, 2.0f));
    // An answered request removes its entry, so a later load of this path starts again from the
    // plain key.
    EXPECT_TRUE(Skeleton::mCallbackMap.empty());
}

TEST_F(SkeletonTest, UnreadableOrForeignFilesAnswerWithNoSkeleton)
{
    for (const char* path : {"/Skeletons/missing.xml", "/Skeletons/wrong_root.xml"}) {
        SCOPED_TRACE(path);
        // The entries dropped here are null, as the check below requires, so no skeleton is lost
        // without being deleted.
        received.skeletons.clear();
        Skeleton::loadSkeletonWithCallback(path, received.callback(), Vector2(), 0.0f, Vector2(1.0f, 1.0f), "x");
        // Comparing the whole list checks two things: the callback ran exactly once, and it was
        // given null.
        EXPECT_EQ(received.skeletons, std::vector<Skeleton*>{nullptr});
        EXPECT_TRUE(Skeleton::mCallbackMap.empty()) << "nothing stays pending";
    }
}

TEST_F(SkeletonTest, AnimationsFileBuildsTracksForTheNodesAndSpritesItNames)
{
    Skeleton* skeleton = load();
    ASSERT_NE(skeleton, nullptr);
    AnimationManager& manager = skeleton->getAnimationManager();
    // "turn", "empty" and the unnamed animation count; the Note element does not.
    EXPECT_EQ(manager.getAnimations().size(), 3u);

    Animation* empty = manager.getAnimation("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getSpriteTracks().empty()) << "a sprite the skeleton lacks gets no track";
    // The event at 4 seconds belonged to the dropped track, so it must not lengthen the animation.
    EXPECT_FLOAT_EQ(empty->getLength(), 0.0f);
    EXPECT_NE(manager.getAnimation(""), nullptr) << "an unnamed animation is still read";

    Animation* turn = manager.getAnimation("turn");
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->getManager(), &manager);
    EXPECT_FLOAT_EQ(turn->getFps(), 12.0f);
    EXPECT_TRUE(turn->getSnapToFrames());
    ASSERT_EQ(turn->getNodeTracks().size(), 3u) << "the unknown node is skipped";
    EXPECT_EQ(turn->getNodeTracks()[0]->getNode(), skeleton->getBone("child"));
    EXPECT_EQ(turn->getNodeTracks()[0]->getFlags(), static_cast<uint32_t>(NodeAnimationTrack::FLAG_ANGLE));
    EXPECT_EQ(turn->getNodeTracks()[1]->getFlags(),
              static_cast<uint32_t>(NodeAnimationTrack::FLAG_POSITION | NodeAnimationTrack::FLAG_SCALE));
    // Position curves count only as an x and y pair. The track itself is still created, with no
    // flags set.
    EXPECT_EQ(turn->getNodeTracks()[2]->getFlags(), 0u) << "a lone x curve path is ignored";

    ASSERT_EQ(turn->getSpriteTracks().size(), 1u);
    const auto& events = turn->getSpriteTracks()[0]->getEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FLOAT_EQ(events[0].time, 0.25f);
    EXPECT_EQ(events[0].animationName, "blink");
    EXPECT_TRUE(events[0].loops);
    EXPECT_FALSE(events[0].singleFrame);
    EXPECT_FLOAT_EQ(events[0].playOffset, 0.1f);
    EXPECT_TRUE(events[1].singleFrame);
    EXPECT_FLOAT_EQ(events[1].playOffset, 0.0f);
    EXPECT_FLOAT_EQ(turn->getLength(), 2.5f) << "the longest of the curves and the last sprite event";

    // The angle-only track turns the child and leaves its position alone.
    manager.playAnimation("turn", 0.5f, APM_ONCE, 0);
    // Half a second into the one-second curve is half of the quarter turn, about 0.785 radians.
    EXPECT_NEAR(skeleton->getBone("child")->getLocalAngle(), 0.5f * 1.5707964f, 1e-5f);
    EXPECT_EQ(skeleton->getBone("child")->getLocalPosition(), Vector2(5.0f, 0.0f));
    // The curve values replace the bone's own position of (10, 0) instead of being added to it.
    // The scale track uses the same two curves the other way round, hence (2, 1) below.
    EXPECT_EQ(skeleton->getBone("root")->getLocalPosition(), Vector2(1.0f, 2.0f));
    EXPECT_EQ(skeleton->getBone("root")->getLocalScale(), Vector2(2.0f, 1.0f));
}

TEST_F(SkeletonTest, MissingAnimationsFileLeavesTheSkeletonWithoutAnimations)
{
    // Has to happen before load(), which reads the animations file along with the rig. The missing
    // file costs only the animations; the skeleton is still built and delivered.
    files.remove("/Skeletons/rig_animations.xml");
    Skeleton* skeleton = load();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_TRUE(skeleton->getAnimationManager().getAnimations().empty());
    EXPECT_EQ(skeleton->getBones().size(), 3u);
}

} // namespace
