/*
 * Drives a curtain through building, simulation, dragging, shading and vertex output, and compares
 * the results with numbers worked out by hand. Points are addressed by column and row, with row 0
 * the pinned one, and hold a present and an old position whose difference acts as their velocity,
 * so several checks look at both. The curtain has to go through init before the other calls have
 * any effect. Expected values are in the units passed to init, which relies on the fixture setting
 * the global screen conversion to 1.
 */
#include "Effects/ShowerCurtain.h"

#include "Math/ScreenCoord.h"

#include <gtest/gtest.h>

#include <vector>

using Rururuvo::ShowerCurtain;
using Torvane::Particle;
using Torvane::Vector2;

namespace {

class ShowerCurtainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factor is a static shared by the whole test program, so it is saved here and put
        // back in TearDown; otherwise later tests would run with a factor of 1.
        mSavedResConvert = Torvane::ScreenCoord::sResConvert;
        Torvane::ScreenCoord::sResConvert = Vector2(1.0f, 1.0f);
    }
    void TearDown() override { Torvane::ScreenCoord::sResConvert = mSavedResConvert; }

    struct PointState {
        Vector2 pos;
        Vector2 oldPos;
    };
    // Copies the positions by value, so a later update cannot alter what was recorded. The curtain
    // must be built first, since mPoints is dereferenced. The points come row by row, which makes
    // point (c, 0) element c.
    static std::vector<PointState> snapshot(ShowerCurtain& curtain)
    {
        std::vector<PointState> points;
        for (const Particle& p : curtain.mPoints->mParticles)
            points.push_back({p.mPos, p.mOldPos});
        return points;
    }
    static void expectSame(const std::vector<PointState>& a, const std::vector<PointState>& b)
    {
        // On a mismatch the ASSERT leaves only this helper, before the loop can read past the end
        // of b; the calling test is marked as failed but runs on.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].pos, b[i].pos) << "point " << i;
            EXPECT_EQ(a[i].oldPos, b[i].oldPos) << "point " << i;
        }
    }

private:
    Vector2 mSavedResConvert;
};

TEST_F(ShowerCurtainTest, PinnedRowStaysPutWhileTheClothFallsUnderGravity)
{
    // 4 x 6 cells of 10 x 10 points, pinned row at rest spacing and bunched.
    for (float spacing : {1.0f, 0.2f}) {
        ShowerCurtain curtain;
        // At spacing 0.2 the pinned columns stand 2 apart, at x = 8, 10, 12, 14 and 16, while the
        // cells keep their rest width of 10.
        curtain.init(40.0f, 60.0f, 4, 6, Vector2(8.0f, 16.0f), 1.0f, spacing);
        ASSERT_EQ(curtain.mPoints->mParticles.size(), 35u);
        // y grows downwards: the bottom row starts at 16 + 60 = 76, and falling makes the value
        // larger. Column 0 can stand for the row because its points all start at the same height.
        const float restBottom = curtain.point(0, 6).mPos.y;
        for (int frame = 0; frame < 60; ++frame)
            curtain.update(1.0f / 60.0f);
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(curtain.point(c, 0).mPos, Vector2(8.0f + c * spacing * 10.0f, 16.0f))
                << "spacing " << spacing << ", column " << c;
        }
        // Gravity stretches the free rows a little, the limits keep them hanging.
        EXPECT_GT(curtain.point(2, 6).mPos.y, restBottom) << "spacing " << spacing;
        EXPECT_LT(curtain.point(2, 6).mPos.y, restBottom + 10.0f) << "spacing " << spacing;
        EXPECT_GT(curtain.point(2, 6).mPos.y, curtain.point(2, 5).mPos.y) << "spacing " << spacing;
    }
}

TEST_F(ShowerCurtainTest, APinnedRowWiderThanRestIsPulledTogether)
{
    ShowerCurtain curtain;
    // A spacing of 1.5 puts the pinned points 15 apart where the rest length is 10, so the limits
    // act on the pinned row too. A limit moves the right-hand point of a pair, hence columns 1 to
    // 4 end up left of 15, 30, 45 and 60 while column 0 stays exactly in place.
    curtain.init(40.0f, 60.0f, 4, 6, Vector2(0.0f, 0.0f), 1.0f, 1.5f);
    curtain.update(1.0f / 60.0f);
    EXPECT_EQ(curtain.point(0, 0).mPos, Vector2(0.0f, 0.0f)) << "the leftmost point is never a right-hand partner";
    for (int c = 1; c < 5; ++c)
        EXPECT_LT(curtain.point(c, 0).mPos.x, c * 15.0f) << "column " << c;
}

TEST_F(ShowerCurtainTest, BunchedPointsAreNeverPushedApart)
{
    // Without gravity every limit of a horizontally bunched cloth is slack.
    ShowerCurtain curtain;
    curtain.mGravity = 0.0f;
    // Neighbours in a row start 2 apart against a rest length of 10, and rows start exactly 10
    // apart. Limits only pull together, so nothing may change, not even an old position, and exact
    // comparison is right here.
    curtain.init(40.0f, 60.0f, 4, 6, Vector2(5.0f, 5.0f), 1.0f, 0.2f);
    const auto before = snapshot(curtain);
    for (int frame = 0; frame < 10; ++frame)
        curtain.update(1.0f / 60.0f);
    expectSame(before, snapshot(curtain));
}

TEST_F(ShowerCurtainTest, SetTopLeftPositionMovesThePinnedRowWithoutVelocity)
{
    ShowerCurtain curtain;
    curtain.init(40.0f, 60.0f, 4, 6, Vector2(0.0f, 0.0f), 1.0f, 0.2f);
    // The second argument is the new spacing: the row opens from 2 to 10 apart, giving x = 100,
    // 110 and so on up to 140. Moving the old positions along keeps the jump from turning into
    // speed at the next update.
    curtain.setTopLeftPosition(Vector2(100.0f, 50.0f), 1.0f);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(curtain.point(c, 0).mPos, Vector2(100.0f + c * 10.0f, 50.0f));
        EXPECT_EQ(curtain.point(c, 0).mOldPos, curtain.point(c, 0).mPos);
    }
    EXPECT_EQ(curtain.point(0, 1).mPos, Vector2(0.0f, 10.0f)) << "the rest follows only through the limits";
}

TEST_F(ShowerCurtainTest, FingerDragPushesOnlyFreePointsWithinAFifthOfTheWidth)
{
    // 100 wide, 2 x 2 cells of 50: the drag radius is 20.
    const struct {
        // The weight falls off linearly with distance but not below 0.3 inside the radius: 10 away
        // gives 1 - 10 / 20 = 0.5, while 19 away would give 0.05 and is raised to 0.3.
        const char* name;
        Vector2 finger;
        bool moves;
        float weight;
    } cases[] = {
        {"on point (1, 1)", Vector2(50.0f, 50.0f), true, 1.0f},
        {"half the radius away", Vector2(60.0f, 50.0f), true, 0.5f},
        {"just inside the radius", Vector2(69.0f, 50.0f), true, 0.3f},
        {"beyond the radius", Vector2(71.0f, 50.0f), false, 0.0f},
        {"over the pinned row", Vector2(50.0f, 0.0f), false, 0.0f},
    };
    for (const auto& c : cases) {
        ShowerCurtain curtain;
        curtain.init(100.0f, 100.0f, 2, 2, Vector2(0.0f, 0.0f), 1.0f, 1.0f);
        const auto before = snapshot(curtain);
        // The second argument is where the finger was before, so the movement is (10, 5). Four
        // fifths of it, (8, 4), times the weight becomes the push.
        curtain.handleTouchMoved(c.finger, c.finger - Vector2(10.0f, 5.0f));
        if (!c.moves) {
            expectSame(before, snapshot(curtain));
            continue;
        }
        const Particle& p = curtain.point(1, 1);
        EXPECT_EQ(p.mPos, Vector2(50.0f, 50.0f)) << c.name;
        // A drag leaves the point where it is and shifts its old position back instead, so the
        // push shows up as velocity. At weight 0.5 the difference is (4, 2).
        const Vector2 implied = p.mPos - p.mOldPos;
        EXPECT_NEAR(implied.x, 8.0f * c.weight, 1e-4f) << c.name;
        EXPECT_NEAR(implied.y, 4.0f * c.weight, 1e-4f) << c.name;
        EXPECT_EQ(curtain.point(1, 0).mOldPos, before[1].oldPos) << c.name;
    }
}

TEST_F(ShowerCurtainTest, ShadingDarkensOnlyWhereTheClothBunches)
{
    ShowerCurtain curtain;
    curtain.init(40.0f, 40.0f, 4, 4, Vector2(0.0f, 0.0f), 1.0f, 1.0f);
    curtain.buildVertices();
    for (int i = 0; i < curtain.getVertexCount(); ++i)
        EXPECT_EQ(curtain.getVertices()[i].color, Torvane::Color(255, 255, 255, 255)) << "vertex " << i;

    // The four neighbours of point (2, 2) at a share of their rest length.
    const struct {
        float share;
        uint8_t grey;
    } cases[] = {{1.2f, 255}, {1.0f, 255}, {0.8f, 204}, {0.6f, 153}, {0.3f, 153}};
    // Grey is 255 times the share, held between 0.6 and 1: 0.8 gives 204, 0.3 gives the same 153
    // as 0.6, and stretched cloth gets no brighter than white.
    for (const auto& c : cases) {
        curtain.point(1, 2).mPos = Vector2(20.0f - 10.0f * c.share, 20.0f);
        curtain.point(3, 2).mPos = Vector2(20.0f + 10.0f * c.share, 20.0f);
        curtain.point(2, 1).mPos = Vector2(20.0f, 20.0f - 10.0f * c.share);
        curtain.point(2, 3).mPos = Vector2(20.0f, 20.0f + 10.0f * c.share);
        EXPECT_EQ(Rururuvo::clothLighting(*curtain.mPoints, 5, 5, curtain.mCellSize, 2, 2),
                  Torvane::Color(c.grey, c.grey, c.grey, 255))
            << "share " << c.share;
    }
}

TEST_F(ShowerCurtainTest, TheStripJoinsItsBandsThroughDoubledEnds)
{
    // 2 x 1 cells: 3 points across, 2 down.
    ShowerCurtain curtain;
    curtain.init(20.0f, 10.0f, 2, 1, Vector2(0.0f, 0.0f), 1.0f, 1.0f);
    Torvane::SharedPtr<Torvane::Texture> texture(new Torvane::Texture("/Textures/cloth.png", Torvane::TT_TEXTURE_2D));
    texture->minUV_ = Vector2(0.125f, 0.25f);
    texture->maxUV_ = Vector2(0.625f, 0.75f);
    curtain.setTexture(texture);
    curtain.buildVertices();
    ASSERT_EQ(curtain.getVertexCount(), 8);

    // A0 A0 B0 A1 B1 A2 B2 B2 with U laid 10 times over the width.
    const struct {
        Vector2 position;
        Vector2 uv;
    } expected[] = {
        {{0, 0}, {0.125f, 0.25f}},  {{0, 0}, {0.125f, 0.25f}},  {{0, 10}, {0.125f, 0.75f}},
        {{10, 0}, {2.625f, 0.25f}}, {{10, 10}, {2.625f, 0.75f}}, {{20, 0}, {5.125f, 0.25f}},
        {{20, 10}, {5.125f, 0.75f}}, {{20, 10}, {5.125f, 0.75f}},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(curtain.getVertices()[i].position, expected[i].position) << "vertex " << i;
        EXPECT_EQ(curtain.getVertices()[i].uv, expected[i].uv) << "vertex " << i;
    }
}

TEST_F(ShowerCurtainTest, ASecondInitBuildsTheNewGridInPlaceOfTheOld)
{
    ShowerCurtain curtain;
    curtain.init(40.0f, 60.0f, 4, 6, Vector2(0.0f, 0.0f), 1.0f, 1.0f);
    curtain.update(1.0f / 60.0f);
    // The smaller grid has 3 x 2 = 6 points. Leftovers of the first 35 would show in the counts,
    // and the last vertex must come from the new corner at (5 + 20, 5 + 10).
    curtain.init(20.0f, 10.0f, 2, 1, Vector2(5.0f, 5.0f), 1.0f, 1.0f);
    EXPECT_EQ(curtain.mPoints->mParticles.size(), 6u);
    EXPECT_EQ(curtain.mPoints->mNumParticles, 6);
    EXPECT_EQ(curtain.getVertexCount(), 8);
    EXPECT_EQ(curtain.point(2, 1).mPos, Vector2(25.0f, 15.0f));
    curtain.buildVertices();
    EXPECT_EQ(curtain.getVertices()[7].position, Vector2(25.0f, 15.0f));
}

TEST_F(ShowerCurtainTest, AnUnbuiltCurtainIgnoresEveryCall)
{
    // No init on purpose: the calls must return before they touch the points, and draw must do so
    // before it uses the null batch.
    ShowerCurtain curtain;
    curtain.update(1.0f / 60.0f);
    curtain.handleTouchMoved(Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f));
    curtain.setTopLeftPosition(Vector2(1.0f, 1.0f), 1.0f);
    curtain.buildVertices();
    curtain.draw(nullptr);
    EXPECT_EQ(curtain.getVertexCount(), 0);
}

} // namespace
