/*
 * Checks how scene nodes derive world position, scale and angle from their own local values and
 * their parent's world values. World values are cached behind dirty flags: setters mark the node
 * and its descendants, and a getter recomputes what is marked, going through the ancestors. Most
 * tests therefore link the nodes first and set transforms afterwards, since linking alone marks
 * nothing. The remaining tests cover point transforms and their inverse, copying, and the
 * defaults.
 */
#include "SceneGraph/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Torvane::Node;
using Torvane::Vector2;

constexpr float kPi = 3.14159265f;

// Reads the cache flags, which are otherwise invisible.
class ProbeNode : public Node {
public:
    using Node::Node;
    // Reads the flag without refreshing anything, whereas getWorldPosition would clear it.
    bool posDirty() const { return mWorldPosDirty; }
    bool scaleDirty() const { return mWorldScaleDirty; }
    bool angleDirty() const { return mWorldAngleDirty; }
};

// Sine and cosine of a float quarter or half turn are not exactly 0 or 1, so turned positions need
// a small tolerance.
void expectNear(const Vector2& actual, const Vector2& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

// Local values of one node, with the angle in radians.
struct Transform {
    Vector2 position;
    Vector2 scale;
    float angle;
};

// The child's position is scaled by the parent, then turned, then moved. In the "scaled, turned
// parent" case (1, 0) becomes (2, 0), then (0, 2), then (10, 2), while the scales multiply to (6,
// 1) and the angles add.
TEST(NodeTest, WorldValuesComposeScaleThenRotationThenParentPosition)
{
    struct Case {
        const char* what;
        Transform parent;
        Transform child;
        Vector2 position;
        Vector2 scale;
        float angle;
    };
    const Case cases[] = {
        {"identity parent", {{0, 0}, {1, 1}, 0}, {{3, 4}, {1, 1}, 0}, {3, 4}, {1, 1}, 0},
        {"moved parent", {{5, -2}, {1, 1}, 0}, {{3, 4}, {1, 1}, 0.5f}, {8, 2}, {1, 1}, 0.5f},
        {"scaled, turned parent", {{10, 0}, {2, 1}, kPi / 2}, {{1, 0}, {3, 1}, 0.25f}, {10, 2}, {6, 1}, kPi / 2 + 0.25f},
        {"non-uniform scale acts per axis", {{0, 0}, {2, 3}, 0}, {{1, 1}, {1, 1}, 0}, {2, 3}, {2, 3}, 0},
        {"half turn", {{5, 5}, {1, 1}, kPi}, {{1, 0}, {1, 1}, 0}, {4, 5}, {1, 1}, kPi},
        // The world scale is the plain per-axis product, never rotated.
        {"turned non-uniform parent", {{0, 0}, {2, 1}, kPi / 2}, {{0, 1}, {1, 4}, 0}, {-1, 0}, {2, 4}, kPi / 2},
    };
    for (const Case& c : cases) {
        Node parent("parent", 1);
        Node child("child", 2);
        // Linked before any setter runs, so that the setters on the parent also mark the child.
        parent.addChild(&child);
        parent.setLocalPosition(c.parent.position);
        parent.setLocalScale(c.parent.scale);
        parent.setLocalAngle(c.parent.angle);
        child.setLocalPosition(c.child.position);
        child.setLocalScale(c.child.scale);
        child.setLocalAngle(c.child.angle);
        expectNear(child.getWorldPosition(), c.position, c.what);
        expectNear(child.getWorldScale(), c.scale, c.what);
        EXPECT_NEAR(child.getWorldAngle(), c.angle, 1e-5f) << c.what;
        // A node without a parent has its local position as its world position, and the child must
        // not affect it.
        expectNear(parent.getWorldPosition(), c.parent.position, c.what);
    }
}

// Checks that changes at each level reach the leaf. The first read fills the caches, so the values
// after the offsets are right only if each offset marks what lies below it.
TEST(NodeTest, ThreeLevelChainAndOffsets)
{
    Node root("root", 0), middle("middle", 1), leaf("leaf", 2);
    root.addChild(&middle);
    middle.addChild(&leaf);
    root.setLocalPosition(Vector2(100, 0));
    root.setLocalAngle(kPi / 2);
    middle.setLocalPosition(Vector2(10, 0));
    middle.setLocalScale(Vector2(2, 2));
    leaf.setLocalPosition(Vector2(1, 0));
    // root turns middle's (10, 0) to (0, 10); middle's scale doubles and root turns leaf's (1, 0).
    expectNear(leaf.getWorldPosition(), Vector2(100, 12), "leaf");

    root.applyPositionOffset(Vector2(0, -12));
    // Scale offsets are added, not multiplied: 2 + 1 = 3.
    middle.applyScaleOffset(Vector2(1, 1));
    leaf.applyAngleOffset(0.5f);
    leaf.applyAngleOffset(0.25f);
    // The root is now at (100, -12); turned, middle adds 10 and the leaf 1 * 3 = 3, so y is -12 +
    // 10 + 3 = 1.
    expectNear(leaf.getWorldPosition(), Vector2(100, 1), "after offsets");
    expectNear(leaf.getWorldScale(), Vector2(3, 3), "after offsets");
    // The two angle offsets add up to 0.75 on top of the root's quarter turn.
    EXPECT_NEAR(leaf.getWorldAngle(), kPi / 2 + 0.75f, 1e-5f);
}

// A node's own position depends on its parent's scale and angle, not on its own. So scaling or
// turning a node leaves its own position flag alone but marks the position of everything below it.
TEST(NodeTest, SettersMarkExactlyTheCachesTheyInvalidate)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(Node&);
        bool selfPos, selfScale, selfAngle;
        bool childPos, childScale, childAngle;
    };
    const Case cases[] = {
        {"position", [](Node& n) { n.setLocalPosition(Vector2(1, 1)); }, true, false, false, true, false, false},
        {"position offset", [](Node& n) { n.applyPositionOffset(Vector2(1, 1)); }, true, false, false, true, false,
         false},
        {"scale", [](Node& n) { n.setLocalScale(Vector2(2, 2)); }, false, true, false, true, true, false},
        {"scale offset", [](Node& n) { n.applyScaleOffset(Vector2(1, 1)); }, false, true, false, true, true, false},
        {"angle", [](Node& n) { n.setLocalAngle(1.0f); }, false, false, true, true, false, true},
        {"angle offset", [](Node& n) { n.applyAngleOffset(1.0f); }, false, false, true, true, false, true},
    };
    for (const Case& c : cases) {
        ProbeNode node("node", 0), child("child", 1), grandchild("grandchild", 2);
        node.addChild(&child);
        child.addChild(&grandchild);
        // Checked after linking, so it also shows that addChild leaves the flags clear.
        EXPECT_FALSE(node.posDirty() || node.scaleDirty() || node.angleDirty()) << "a new node is clean";
        c.change(node);
        EXPECT_EQ(node.posDirty(), c.selfPos) << c.what;
        EXPECT_EQ(node.scaleDirty(), c.selfScale) << c.what;
        EXPECT_EQ(node.angleDirty(), c.selfAngle) << c.what;
        // The grandchild must carry the same marks as the child: marking goes down the whole
        // subtree, not just one level.
        for (const ProbeNode* below : {&child, &grandchild}) {
            EXPECT_EQ(below->posDirty(), c.childPos) << c.what << " " << below->getName();
            EXPECT_EQ(below->scaleDirty(), c.childScale) << c.what << " " << below->getName();
            EXPECT_EQ(below->angleDirty(), c.childAngle) << c.what << " " << below->getName();
        }
        // Each case marks the positions below the node, so both flags were set before this read.
        grandchild.getWorldPosition();
        EXPECT_FALSE(grandchild.posDirty()) << c.what;
        EXPECT_FALSE(child.posDirty()) << c.what << ": reading a child refreshes its ancestors on the way";
    }
}

// Shows the same rule through values: the child moves from 5 + 1 = 6 to 5 + 1 * 3 = 8 while the
// parent stays put.
TEST(NodeTest, ScalingANodeKeepsItsOwnCachedPositionAndMovesItsChildren)
{
    ProbeNode parent("parent", 0), child("child", 1);
    parent.addChild(&child);
    parent.setLocalPosition(Vector2(5, 5));
    child.setLocalPosition(Vector2(1, 0));
    // This read is needed: it also refreshes the parent, whose flag is still set from
    // setLocalPosition. Without it the check after scaling would fail.
    expectNear(child.getWorldPosition(), Vector2(6, 5), "before");

    parent.setLocalScale(Vector2(3, 3));
    EXPECT_FALSE(parent.posDirty());
    expectNear(parent.getWorldPosition(), Vector2(5, 5), "own position");
    expectNear(child.getWorldPosition(), Vector2(8, 5), "child recomputed");
}

// A node whose world values were read before it was linked goes on returning them. Whoever links
// such a node must mark it, or call a setter that does, before relying on its world values.
TEST(NodeTest, LinkingMarksNothingUntilASetterOrDirtyMarkReachesTheNode)
{
    Node parent("parent", 0), child("child", 1);
    parent.setLocalPosition(Vector2(100, 0));
    child.setLocalPosition(Vector2(5, 5));
    // Fills the child's cache and clears its flag, which is what makes the value stale after
    // linking.
    expectNear(child.getWorldPosition(), Vector2(5, 5), "unlinked");

    parent.addChild(&child);
    expectNear(child.getWorldPosition(), Vector2(5, 5), "linked, still the old cache");

    child.setWorldPosDirty(true);
    child.setWorldScaleDirty(true);
    child.setWorldAngleDirty(true);
    expectNear(child.getWorldPosition(), Vector2(105, 5), "after the dirty marks");
}

// Passing false travels down the tree just as true does, so one call on the root clears that flag
// on the child too.
TEST(NodeTest, SetDirtyFalseClearsTheWholeSubtree)
{
    ProbeNode root("root", 0), child("child", 1);
    root.addChild(&child);
    root.setWorldPosDirty(true);
    root.setWorldScaleDirty(true);
    root.setWorldAngleDirty(true);
    EXPECT_TRUE(child.posDirty() && child.scaleDirty() && child.angleDirty());
    root.setWorldPosDirty(false);
    root.setWorldScaleDirty(false);
    root.setWorldAngleDirty(false);
    EXPECT_FALSE(child.posDirty() || child.scaleDirty() || child.angleDirty());
}

// The inverse must undo the scaling, turning and moving of the forward transform, including for a
// negative scale, which must not be mistaken for one near zero.
TEST(NodeTest, PointTransformsRoundTripUnderUniformScales)
{
    struct Case {
        Vector2 position;
        float scale;
        float angle;
    };
    const Case cases[] = {{{0, 0}, 1, 0}, {{10, -4}, 2, kPi / 3}, {{-3, 7}, 0.5f, -2.0f}, {{1, 1}, -1.5f, kPi}};
    const Vector2 points[] = {{0, 0}, {1, 0}, {-2.5f, 4}};
    for (const Case& c : cases) {
        Node parent("parent", 0), node("node", 1);
        parent.addChild(&node);
        // Half the angle sits on the parent and half on the node, so the inverse has to use the
        // world angle and not just the local one.
        parent.setLocalAngle(c.angle / 2);
        node.setLocalPosition(c.position);
        node.setLocalScale(Vector2(c.scale, c.scale));
        node.setLocalAngle(c.angle / 2);
        for (const Vector2& p : points)
            expectNear(node.inverseTransformPoint(node.transformPoint(p)), p, "round trip");
    }

    Node turned("turned", 0);
    turned.setLocalPosition(Vector2(50, 50));
    turned.setLocalScale(Vector2(2, 2));
    turned.setLocalAngle(kPi / 2);
    // (1, 0) doubles to (2, 0) and turns to (0, 2); the point then also gets the position, giving
    // (50, 52).
    expectNear(turned.transformVector(Vector2(1, 0)), Vector2(0, 2), "vectors are not moved");
    expectNear(turned.transformPoint(Vector2(1, 0)), Vector2(50, 52), "points are");
}

// One axis near zero is enough to make the whole result zero. With scale (0, 1) the y axis alone
// would give 10 - 3 = 7, yet (0, 0) is expected. The limit includes 1e-5 itself, and the result
// must be exact, with no infinity or NaN from the division.
TEST(NodeTest, InverseTransformOfANearZeroScaleIsZero)
{
    const Vector2 scales[] = {{0, 1}, {1e-6f, 1}, {1e-5f, 1}, {1, 0}, {1, 9e-6f}};
    for (const Vector2& scale : scales) {
        Node node("node", 0);
        node.setLocalPosition(Vector2(3, 3));
        node.setLocalScale(scale);
        const Vector2 result = node.inverseTransformPoint(Vector2(10, 10));
        EXPECT_EQ(result, Vector2(0, 0)) << scale.x << " " << scale.y;
        EXPECT_TRUE(std::isfinite(result.x) && std::isfinite(result.y));
    }
}

// Assignment takes over id, parent and local transform but leaves the target's name. The copies
// point at the same parent as the original.
TEST(NodeTest, CopiesTakeTransformAndLinksButAssignmentKeepsTheName)
{
    Node parent("parent", 0), original("original", 7);
    parent.addChild(&original);
    original.setLocalPosition(Vector2(2, 3));
    original.setLocalScale(Vector2(4, 5));
    original.setLocalAngle(0.5f);

    Node assigned("assigned", 1);
    assigned = original;
    EXPECT_STREQ(assigned.getName(), "assigned");
    EXPECT_EQ(assigned.getId(), 7);
    EXPECT_EQ(assigned.getParent(), &parent);
    EXPECT_EQ(assigned.getLocalPosition(), Vector2(2, 3));
    EXPECT_EQ(assigned.getLocalScale(), Vector2(4, 5));
    EXPECT_EQ(assigned.getLocalAngle(), 0.5f);

    Node copy(original);
    copy.setName("copy");
    EXPECT_STREQ(copy.getName(), "copy");
    EXPECT_EQ(copy.getParent(), &parent);
    // The parent sits at the origin with no scale or turn, so the world position equals the copied
    // local one.
    expectNear(copy.getWorldPosition(), Vector2(2, 3), "copy");
}

// Without arguments a node gets the id -1 and an identity transform: scale 1, not 0, so children
// are not collapsed onto it.
TEST(NodeTest, DefaultNode)
{
    Node node;
    EXPECT_STREQ(node.getName(), "defaultNode");
    EXPECT_EQ(node.getId(), -1);
    EXPECT_EQ(node.getWorldPosition(), Vector2(0, 0));
    EXPECT_EQ(node.getWorldScale(), Vector2(1, 1));
    EXPECT_EQ(node.getWorldAngle(), 0.0f);
}

} // namespace
