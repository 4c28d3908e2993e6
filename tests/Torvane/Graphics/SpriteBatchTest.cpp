/*
 * Checks what SpriteBatch collects before anything is drawn: vertices, layers, textures and blend
 * sections. A test starts a batch, makes draw calls and reads getDrawActions(), a map from layer
 * to a list of actions; onlyAction() picks the sole action out of it and landings() flattens it
 * for comparison. Textures are fakes told apart by number, and text uses a fixture font with two
 * such pages. Draws need start() first, and a second start() needs a flush() in between; breaking
 * that order is tried in death tests. The text tests build on the fixture's metrics: glyphs 4 by
 * 6, pen step 5, line height 10, base 8.
 */
#include "FontTestSupport.h"

#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Torvane::Color;
using Torvane::PositionTextureColorVert;
using Torvane::Rect;
using Torvane::SharedPtr;
using Torvane::SpriteBatch;
using Torvane::Texture;
using Torvane::Vector2;
using TestSupport::fakeTexture;

constexpr float kPi = 3.14159265f;

// The tolerance absorbs float error from sines and cosines in turned shapes. The label and index
// only serve the failure message.
void expectNear(const Vector2& actual, const Vector2& expected, const char* what, size_t i)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what << " " << i;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what << " " << i;
}

// Returns a reference into the batch, so it must not be kept beyond the batch or across further
// draws. If there is no action it reports a failure and returns an empty one, which lets the size
// checks of the callers fail cleanly; with several it returns the last.
const SpriteBatch::DrawAction& onlyAction(const SpriteBatch& batch)
{
    static const SpriteBatch::DrawAction none;
    size_t count = 0;
    const SpriteBatch::DrawAction* found = &none;
    for (const auto& layer : batch.getDrawActions()) {
        for (const SpriteBatch::DrawAction* action : layer.second) {
            found = action;
            ++count;
        }
    }
    EXPECT_EQ(count, 1u);
    return *found;
}

// Where the draws of a batch ended up: layer, texture and vertex count of
// every action, layers ascending, actions in list order.
struct Landing {
    int layer;
    uint32_t texture;
    size_t verts;
    // Equality lets whole vectors of landings be compared at once, and the stream operator below
    // makes gtest print them readably when they differ.
    bool operator==(const Landing& o) const { return layer == o.layer && texture == o.texture && verts == o.verts; }
};

std::ostream& operator<<(std::ostream& out, const Landing& l)
{
    return out << "{layer " << l.layer << ", texture " << l.texture << ", " << l.verts << " verts}";
}

// The order of the result matters to the tests: it is the order of layers and, inside a layer, the
// order in which its actions were added.
std::vector<Landing> landings(const SpriteBatch& batch)
{
    std::vector<Landing> out;
    for (const auto& layer : batch.getDrawActions()) {
        for (const SpriteBatch::DrawAction* action : layer.second)
            out.push_back({layer.first, action->textureName, action->verts.size()});
    }
    return out;
}

// Each quad adds 6 vertices, so the vertex count tells how many draws were merged: 12 under one
// texture means two draws share an action, 6 means a draw stands alone.
TEST(SpriteBatchTest, LayerAndModeRules)
{
    // Picks the overload without a layer and is not handed to the batch, so no case may use it as
    // a real layer.
    constexpr int kNoLayer = -1000;
    constexpr uint32_t kColored = 0;          // drawQuadColored
    constexpr uint32_t kUnloaded = 0xFFFFFFFFu; // a texture that never got a GL name
    struct Draw {
        int layer;
        uint32_t texture;
    };
    struct Case {
        const char* name;
        SpriteBatch::BatchMode mode;
        std::vector<Draw> draws;
        std::vector<Landing> expected;
    };
    // The layer counter in the layered cases can be followed by hand: a draw on layer 5 moves it
    // to 6, which the next draw without a layer gets. Draws on 3 and then 1 leave it at 4, because
    // a lower layer does not pull it back. In the last case, layer -1 and name 0xFFFFFFFF would
    // equal a remembered pair that uses -1 for "nothing yet", so the first draw must still create
    // its action.
    const Case cases[] = {
        {"optimal layered: each draw without a layer lands above the last", SpriteBatch::BM_OPTIMAL_LAYERED,
         {{kNoLayer, 1}, {kNoLayer, 2}, {kNoLayer, 1}},
         {{0, 1, 6}, {1, 2, 6}, {2, 1, 6}}},
        {"a layer moves the counter past it", SpriteBatch::BM_OPTIMAL_LAYERED,
         {{5, 1}, {kNoLayer, 2}},
         {{5, 1, 6}, {6, 2, 6}}},
        {"a lower layer does not lower the counter", SpriteBatch::BM_OPTIMAL_LAYERED,
         {{3, 1}, {1, 2}, {kNoLayer, 1}},
         {{1, 2, 6}, {3, 1, 6}, {4, 1, 6}}},
        {"optimal layered groups a layer by texture in order of first use", SpriteBatch::BM_OPTIMAL_LAYERED,
         {{2, 1}, {2, 2}, {2, 1}},
         {{2, 1, 12}, {2, 2, 6}}},
        {"coloured quads share texture 0 without breaking a texture run", SpriteBatch::BM_OPTIMAL_LAYERED,
         {{2, 1}, {2, kColored}, {2, 1}},
         {{2, 1, 12}, {2, 0, 6}}},
        {"negative layers come first", SpriteBatch::BM_OPTIMAL_LAYERED,
         {{kNoLayer, 1}, {-3, 2}},
         {{-3, 2, 6}, {0, 1, 6}}},
        {"immediate layered keeps one action per draw", SpriteBatch::BM_IMMEDIATE_LAYERED,
         {{2, 1}, {2, 2}, {2, 1}},
         {{2, 1, 6}, {2, 2, 6}, {2, 1, 6}}},
        {"immediate puts everything on layer 0 in call order", SpriteBatch::BM_IMMEDIATE,
         {{9, 1}, {0, 2}, {kNoLayer, 1}},
         {{0, 1, 6}, {0, 2, 6}, {0, 1, 6}}},
        {"optimal puts everything on layer 0 by texture", SpriteBatch::BM_OPTIMAL,
         {{9, 1}, {0, 2}, {kNoLayer, 1}},
         {{0, 1, 12}, {0, 2, 6}}},
        {"an unloaded texture on layer -1 is not mistaken for the remembered action",
         SpriteBatch::BM_OPTIMAL_LAYERED,
         {{-1, kUnloaded}, {-1, kUnloaded}},
         {{-1, kUnloaded, 12}}},
    };
    for (const Case& c : cases) {
        SpriteBatch batch;
        batch.start(c.mode);
        for (const Draw& d : c.draws) {
            const Vector2 pos(10, 10), size(4, 4);
            if (d.texture == kColored && d.layer == kNoLayer)
                batch.drawQuadColored(pos, 0, size, Color::Red);
            else if (d.texture == kColored)
                batch.drawQuadColored(d.layer, pos, 0, size, Color::Red);
            else if (d.layer == kNoLayer)
                batch.drawQuad(fakeTexture(d.texture), pos, 0, size, Color::White, Torvane::VCBM_MODULATE);
            else
                batch.drawQuad(d.layer, fakeTexture(d.texture), pos, 0, size, Color::White, Torvane::VCBM_MODULATE);
        }
        EXPECT_EQ(landings(batch), c.expected) << c.name;
    }
}

// A quad is written as a triangle strip with its first and last corner doubled. The doubled
// corners form triangles without area, which lets further shapes follow in the same strip without
// a visible link.
TEST(SpriteBatchTest, QuadVertices)
{
    SpriteBatch batch;
    batch.start();
    batch.drawQuad(fakeTexture(3), Vector2(100, 100), 0.0f, Vector2(10, 20), Rect::UnitRect, Color::Red,
                   Torvane::VCBM_MODULATE);
    const std::vector<PositionTextureColorVert>& v = onlyAction(batch).verts;
    ASSERT_EQ(v.size(), 6u);
    // Centre (100, 100) and size (10, 20) give x 95 and 105, y 90 and 110. The strip begins at the
    // left corner with the larger y, where v is 1, and ends at the right corner with the smaller
    // y.
    const Vector2 positions[] = {{95, 110}, {95, 110}, {105, 110}, {95, 90}, {105, 90}, {105, 90}};
    const Vector2 uvs[] = {{0, 1}, {0, 1}, {1, 1}, {0, 0}, {1, 0}, {1, 0}};
    for (size_t i = 0; i < 6; ++i) {
        expectNear(v[i].position, positions[i], "position", i);
        expectNear(v[i].uv, uvs[i], "uv", i);
        EXPECT_EQ(v[i].color, Color::Red);
    }

    SpriteBatch turned;
    turned.start();
    turned.drawQuad(fakeTexture(3), Vector2(100, 100), kPi / 2, Vector2(10, 20), Rect::UnitRect, Color::Red,
                    Torvane::VCBM_MODULATE);
    // The first corner lies at (-5, 10) from the centre. A quarter turn maps (x, y) to (-y, x),
    // giving (-10, -5) and so (90, 95).
    expectNear(onlyAction(turned).verts[0].position, Vector2(90, 95), "rotated vertex", 0);
}

TEST(SpriteBatchTest, QuadWithoutRectangleUsesTheTexturesImageAndCornerColours)
{
    SharedPtr<Texture> texture = fakeTexture(3);
    // A sub-image that touches neither u 0 nor u 1, so coordinates taken from the full texture
    // would be noticed. The first vertex takes the smallest u with the largest v, and the last one
    // the opposite.
    texture->minUV_ = Vector2(0.25f, 0.5f);
    texture->maxUV_ = Vector2(0.75f, 1.0f);
    SpriteBatch batch;
    batch.start();
    batch.drawQuad(texture, Vector2(0, 0), 0.0f, Vector2(2, 2), Color::White, Torvane::VCBM_MODULATE);
    const std::vector<PositionTextureColorVert>& v = onlyAction(batch).verts;
    expectNear(v[0].uv, Vector2(0.25f, 1.0f), "uv", 0);
    expectNear(v[5].uv, Vector2(0.75f, 0.5f), "uv", 5);

    // The array follows the strip: left and right at the larger y, then left and right at the
    // smaller y. As the end corners are doubled, colours 0 and 3 each appear twice.
    const Color corners[4] = {Color::Red, Color::Green, Color::Blue, Color::Yellow};
    SpriteBatch coloured;
    coloured.start();
    coloured.drawQuad(texture, Vector2(0, 0), 0.0f, Vector2(2, 2), Rect::UnitRect, corners, Torvane::VCBM_MODULATE);
    const Color expected[6] = {Color::Red, Color::Red, Color::Green, Color::Blue, Color::Yellow, Color::Yellow};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(onlyAction(coloured).verts[i].color, expected[i]) << i;
}

// Sections split an action's vertices into consecutive runs of one blend mode. Their counts have
// to add up to the vertices of the action, here 12 + 6 + 6 = 24, or drawing would get out of step
// with the data.
TEST(SpriteBatchTest, BlendSectionsCoverTheVerticesOfEachMode)
{
    SharedPtr<Texture> texture = fakeTexture(3);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL);
    const Vector2 pos(5, 5), size(2, 2);
    batch.drawQuad(texture, pos, 0, size, Color::White, Torvane::VCBM_MODULATE);
    batch.drawQuad(texture, pos, 0, size, Color::White, Torvane::VCBM_MODULATE);
    EXPECT_EQ(onlyAction(batch).blendSections.size(), 1u);
    EXPECT_EQ(onlyAction(batch).blendSections[0].numVerts, 12u);

    // Going back to modulate after the additive quad opens a third section. Adding to the first
    // one instead would change the order in which the quads are drawn.
    batch.drawQuad(texture, pos, 0, size, Color::White, Torvane::VCBM_ADDITIVE);
    batch.drawQuad(texture, pos, 0, size, Color::White, Torvane::VCBM_MODULATE);
    const std::vector<SpriteBatch::BlendSection>& sections = onlyAction(batch).blendSections;
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].numVerts, 12u);
    EXPECT_EQ(sections[1].mode, Torvane::VCBM_ADDITIVE);
    EXPECT_EQ(sections[1].numVerts, 6u);
    EXPECT_EQ(sections[2].numVerts, 6u);
}

TEST(SpriteBatchTest, CircleIsAnOctagonWithRepeatedEnds)
{
    SpriteBatch batch;
    batch.start();
    batch.drawCircleColored(Vector2(0, 0), 10.0f, Color::Blue);
    const SpriteBatch::DrawAction& action = onlyAction(batch);
    EXPECT_EQ(action.textureName, 0u);
    ASSERT_EQ(action.verts.size(), 10u);
    // 10 * 0.7071, the distance of the diagonal points from the centre on both axes. The strip
    // zigzags between left and right from y 10 down to y -10, so 8 points plus the two doubled
    // ends make 10 vertices.
    const float d = 7.0710678f;
    const Vector2 expected[10] = {{0, 10}, {0, 10}, {-d, d}, {d, d}, {-10, 0}, {10, 0}, {-d, -d}, {d, -d}, {0, -10}, {0, -10}};
    for (size_t i = 0; i < 10; ++i)
        expectNear(action.verts[i].position, expected[i], "circle", i);
    // Texture coordinates map the circle into the unit square: 0.5 - 0.5 * 0.7071 = 0.1464 and 0.5
    // + 0.5 * 0.7071 = 0.8536.
    expectNear(action.verts[2].uv, Vector2(0.14644661f, 0.85355339f), "uv", 2);
}

// Joining doubles the first and last vertex, so 3 points become 5. With a single point, first and
// last are the same and it is written three times. Without a colour array the vertices are white.
TEST(SpriteBatchTest, VertexListsJoinTheStripOnRequest)
{
    const Vector2 positions[3] = {{1, 1}, {2, 2}, {3, 3}};
    const Vector2 uvs[3] = {{0, 0}, {0.5f, 0.5f}, {1, 1}};
    const Color colors[3] = {Color::Red, Color::Green, Color::Blue};
    struct Case {
        unsigned int count;
        bool join;
        const Color* colors;
        std::vector<int> order; // indices into the arrays
    };
    const Case cases[] = {
        {3, true, colors, {0, 0, 1, 2, 2}},
        {3, false, colors, {0, 1, 2}},
        {1, true, nullptr, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SpriteBatch batch;
        batch.start();
        batch.drawVerts(fakeTexture(4), c.count, c.join, positions, uvs, c.colors, Torvane::VCBM_MODULATE);
        const SpriteBatch::DrawAction& action = onlyAction(batch);
        ASSERT_EQ(action.verts.size(), c.order.size());
        ASSERT_EQ(action.blendSections.size(), 1u);
        // The section must count the doubled vertices as well, not just the number passed in.
        EXPECT_EQ(action.blendSections[0].numVerts, c.order.size());
        for (size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(action.verts[i].position, positions[c.order[i]]);
            EXPECT_EQ(action.verts[i].color, c.colors ? c.colors[c.order[i]] : Color::White);
        }
    }

    // An empty list must not leave behind an action without vertices, even when joining is
    // requested and there is no first or last point to double.
    SpriteBatch empty;
    empty.start();
    empty.drawVerts(fakeTexture(4), 0, true, positions, uvs, colors, Torvane::VCBM_MODULATE);
    EXPECT_TRUE(landings(empty).empty());
}

TEST(SpriteBatchTest, TeardropPointsItsTailAwayFromTheHead)
{
    const float r = 10.0f;
    const Color color(10, 20, 30, 200);

    SpriteBatch round;
    round.start();
    // The tail position is 3 away, well inside the radius of 10, so no tail is drawn. The plain
    // octagon around the head is neither turned nor faded, although fading was requested.
    round.drawTeardropColored(0, Vector2(5, 5), Vector2(8, 5), r, color, Torvane::VCBM_MODULATE, true);
    const SpriteBatch::DrawAction& octagon = onlyAction(round);
    ASSERT_EQ(octagon.verts.size(), 10u);
    // Maps the 10 strip vertices to the 8 entries of the offset and UV tables, with the first and
    // last entry doubled.
    const int table[10] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 7};
    for (size_t i = 0; i < 10; ++i) {
        expectNear(octagon.verts[i].position, Vector2(5, 5) + SpriteBatch::mTeardropOffsets[table[i]] * r, "head", i);
        EXPECT_EQ(octagon.verts[i].color, color) << "no tail, nothing faded " << i;
    }

    SpriteBatch tailed;
    tailed.start();
    // At three radii the tail lies outside the head. The tip goes 0.3 * 10 = 3 further, to (33,
    // 0).
    const Vector2 head(0, 0), tail(3 * r, 0);
    tailed.drawTeardropColored(0, head, tail, r, color, Torvane::VCBM_ADDITIVE, true);
    const SpriteBatch::DrawAction& drop = onlyAction(tailed);
    ASSERT_EQ(drop.verts.size(), 10u);
    EXPECT_EQ(drop.blendSections[0].mode, Torvane::VCBM_ADDITIVE);
    expectNear(drop.verts[0].position, tail + Vector2(0.3f * r, 0), "tip", 0);
    expectNear(drop.verts[4].position, head + Vector2(0, r), "head side", 4); // (-1, 0) turned by -pi/2
    for (size_t i = 0; i < 10; ++i) {
        const uint8_t alpha = i < 4 ? 0 : 200; // the three tail points, the first written twice
        EXPECT_EQ(drop.verts[i].color, Color(10, 20, 30, alpha)) << i;
        EXPECT_EQ(drop.verts[i].uv, SpriteBatch::mTeardropUVs[table[i]]) << i;
    }

    // This batch was never started. A teardrop then adds nothing and returns, whereas the coloured
    // quad in the next test stops the program in the same situation.
    SpriteBatch closed;
    closed.drawTeardropColored(0, head, tail, r, color, Torvane::VCBM_MODULATE, false);
    EXPECT_TRUE(landings(closed).empty());
}

// EXPECT_DEATH runs its block in a child process and matches the text against what that process
// writes to stderr, so the test run itself carries on. The blocks cover a draw before start(), a
// second start() without flush(), and a flush() without start().
TEST(SpriteBatchTest, CallsOutOfOrderStop)
{
    EXPECT_DEATH(
        {
            SpriteBatch batch;
            batch.drawQuadColored(Vector2(), 0, Vector2(1, 1), Color::Red);
        },
        "Torvane/src/Graphics/SpriteBatch");
    EXPECT_DEATH(
        {
            SpriteBatch batch;
            batch.start();
            batch.start();
        },
        "SpriteBatch: mBatchMode == BM_NONE");
    EXPECT_DEATH(
        {
            SpriteBatch batch;
            batch.flush();
        },
        "SpriteBatch: _isOpen");
}

// Text through the batch, with the fixture font's metrics and fake pages.
class SpriteBatchTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may rely on the
        // metrics being loaded.
        ASSERT_TRUE(TestSupport::loadFont(font, TestSupport::fixtureFontText()));
        // The order of these calls sets the page number: glyphs on the font's first page use
        // texture 21, those on its second use 22.
        font.addPageTexture(page0);
        font.addPageTexture(page1);
    }

    // Centre of the i-th quad of an action (its vertices 1 and 4 are opposite corners).
    static Vector2 quadCentre(const SpriteBatch::DrawAction& action, size_t quad)
    {
        // The midpoint of a diagonal stays the centre when the quad is turned, so the text tests
        // can give one point for a glyph at any angle.
        return (action.verts[quad * 6 + 1].position + action.verts[quad * 6 + 4].position) / 2.0f;
    }

    TestSupport::QuietLogger quiet;
    Torvane::BitmapFont font;
    SharedPtr<Texture> page0 = fakeTexture(21);
    SharedPtr<Texture> page1 = fakeTexture(22);
};

TEST_F(SpriteBatchTextTest, LeftLayoutStepsThePenAlongTheAngleAndLinesAcrossIt)
{
    struct Case {
        float angle;
        Vector2 bCentre; // second glyph of the first line
        Vector2 cCentre; // first glyph of the second line
    };
    // Scale 2: pen steps of 10, line steps of 20; glyph offsets (0, 4) turn
    // with the text about its start.
    const Case cases[] = {
        {0.0f, {114, 64}, {104, 84}},
        {kPi / 2, {86, 64}, {66, 54}},
    };
    for (const Case& c : cases) {
        SpriteBatch batch;
        batch.start();
        batch.drawString(&font, "ab\ncd", Vector2(100, 50), c.angle, 2.0f, Color::Green,
                         SpriteBatch::JUSTIFY_LEFT);
        const SpriteBatch::DrawAction& action = onlyAction(batch);
        EXPECT_EQ(action.textureName, 21u);
        ASSERT_EQ(action.verts.size(), 4u * 6u); // the line feed draws nothing
        expectNear(quadCentre(action, 1), c.bCentre, "b", 1);
        expectNear(quadCentre(action, 2), c.cCentre, "c", 2);
        EXPECT_EQ(action.verts[0].color, Color::Green);
    }
}

TEST_F(SpriteBatchTextTest, ATurnedTextTurnsAsOneBlockAboutItsPivot)
{
    struct Case {
        SpriteBatch::Justification just;
        Vector2 pivot;
        Vector2 aCentre;
        Vector2 cCentre;
    };
    // Upright, "ab\nc" centred at (50, 20) puts "a" at (47, 27) and "c" at
    // (49.5, 37); a quarter turn moves both about the pivot, lines included.
    const Case cases[] = {
        {SpriteBatch::JUSTIFY_CENTER, {50, 30}, {53, 27}, {43, 29.5f}},
        {SpriteBatch::JUSTIFY_CENTER, {50, 20}, {43, 17}, {33, 19.5f}},
        {SpriteBatch::JUSTIFY_LEFT, {55, 25}, {53, 22}, {43, 22}},
    };
    for (const Case& c : cases) {
        SpriteBatch batch;
        batch.start();
        batch.drawString(3, &font, "ab\nc", Vector2(50, 20), kPi / 2, 1.0f, Color::White, c.just, c.pivot);
        const SpriteBatch::DrawAction& action = onlyAction(batch);
        ASSERT_EQ(action.verts.size(), 3u * 6u);
        expectNear(quadCentre(action, 0), c.aCentre, "a", c.just);
        // The line feed produces no quad, so "c" is the third one, at index 2.
        expectNear(quadCentre(action, 2), c.cCentre, "c", c.just);
    }
}

TEST_F(SpriteBatchTextTest, CentreAndRightJustification)
{
    struct Case {
        SpriteBatch::Justification just;
        Vector2 aCentre;
        Vector2 cCentre;
    };
    // "ab" is 10 wide, "c" 5; lines are 10 high.
    const Case cases[] = {
        {SpriteBatch::JUSTIFY_CENTER, {47, 27}, {49.5f, 37}}, // each line centred on its own width
        {SpriteBatch::JUSTIFY_RIGHT, {42, 27}, {42, 37}},     // every line starts where the widest ends
        {static_cast<SpriteBatch::Justification>(7), {52, 27}, {52, 37}},
    };
    for (const Case& c : cases) {
        SpriteBatch batch;
        batch.start();
        batch.drawString(3, &font, "ab\nc", Vector2(50, 20), 0.0f, 1.0f, Color::White, c.just);
        const SpriteBatch::DrawAction& action = onlyAction(batch);
        ASSERT_EQ(action.verts.size(), 3u * 6u);
        expectNear(quadCentre(action, 0), c.aCentre, "a", c.just);
        expectNear(quadCentre(action, 2), c.cCentre, "c", c.just);
    }
}

TEST_F(SpriteBatchTextTest, ClippedGlyphsAreCutAtTheClipEdges)
{
    struct Quad {
        float left, right, uLeft, uRight;
    };
    struct Case {
        const char* name;
        float clipLeft, clipRight;
        std::vector<Quad> quads;
    };
    // "aaa" at x 0: glyphs span 0..4, 5..9 and 10..14; "a" is u 0..0.0625 on its page.
    const float u = 0.0625f;
    // The results fit a limit one unit short of the clip's right edge. With the edge at 9 the
    // limit is 8, so the glyph at 5 to 9 becomes 5 to 8 and keeps 3/4 of its u range. With 10.5
    // the limit is 9.5: that glyph stays whole, and the one starting at 10 is dropped. On the left
    // the cut is exact: an edge at 6 turns 5 to 9 into 6 to 9, starting at u / 4.
    const Case cases[] = {
        {"inside", 0, 100, {{0, 4, 0, u}, {5, 9, 0, u}, {10, 14, 0, u}}},
        {"ends exactly at the right edge: one unit narrower", 0, 9, {{0, 4, 0, u}, {5, 8, 0, u * 3 / 4}}},
        {"ends 1.5 inside: whole; a sliver past it is dropped", 0, 10.5f, {{0, 4, 0, u}, {5, 9, 0, u}}},
        {"starts at the right edge: skipped", 0, 10, {{0, 4, 0, u}, {5, 9, 0, u}}},
        {"cut on the left", 2, 100, {{2, 4, u / 2, u}, {5, 9, 0, u}, {10, 14, 0, u}}},
        {"skipped on the left, the pen still moves", 6, 100, {{6, 9, u / 4, u}, {10, 14, 0, u}}},
    };
    for (const Case& c : cases) {
        SpriteBatch batch;
        batch.start();
        // The clip rectangle is 1 high and lies far above the text, yet the glyphs are still
        // expected. The test would fail if clipping also worked vertically.
        batch.drawStringClipped(0, &font, "aaa", Vector2(0, 0), Rect(c.clipLeft, -50, c.clipRight - c.clipLeft, 1),
                                0.0f, 1.0f, Color::White, SpriteBatch::JUSTIFY_LEFT);
        const SpriteBatch::DrawAction& action = onlyAction(batch);
        ASSERT_EQ(action.verts.size(), c.quads.size() * 6) << c.name;
        for (size_t q = 0; q < c.quads.size(); ++q) {
            // In the strip order of a quad, vertex 3 is the left corner at the smaller y and
            // vertex 2 the right corner at the larger y, so these two hold all four edges.
            const PositionTextureColorVert& topLeft = action.verts[q * 6 + 3];
            const PositionTextureColorVert& bottomRight = action.verts[q * 6 + 2];
            EXPECT_NEAR(topLeft.position.x, c.quads[q].left, 1e-4f) << c.name << " quad " << q;
            EXPECT_NEAR(bottomRight.position.x, c.quads[q].right, 1e-4f) << c.name << " quad " << q;
            EXPECT_NEAR(topLeft.uv.x, c.quads[q].uLeft, 1e-6f) << c.name << " quad " << q;
            EXPECT_NEAR(bottomRight.uv.x, c.quads[q].uRight, 1e-6f) << c.name << " quad " << q;
            EXPECT_NEAR(topLeft.position.y, 4.0f, 1e-4f) << c.name << " quad " << q;
        }
    }
}

TEST_F(SpriteBatchTextTest, ClippedTextMovesDownByTheBaseAndHonoursJustification)
{
    SpriteBatch batch;
    batch.start();
    batch.drawStringClipped(0, &font, "a\na", Vector2(5, 0), Rect(0, 0, 100, 1), 0.0f, 1.0f, Color::White,
                            SpriteBatch::JUSTIFY_RIGHT);
    // Both lines survive although the clip rectangle is just 1 high. Vertices 3 and 9 are the same
    // corner of the first and second glyph.
    const SpriteBatch::DrawAction& action = onlyAction(batch);
    ASSERT_EQ(action.verts.size(), 12u);
    expectNear(action.verts[3].position, Vector2(0, 4), "first line", 0); // whole text 5 wide, moved left by it
    expectNear(action.verts[9].position, Vector2(0, 12), "second line", 1); // base 8, not line height 10
}

TEST_F(SpriteBatchTextTest, MissingCharactersDrawTheQuestionMark)
{
    SpriteBatch batch;
    batch.start();
    // The snowman takes three bytes in UTF-8 but must give one question mark, so the total is 2
    // quads rather than 4.
    batch.drawString(&font, "a\u2603", Vector2(0, 0), 0.0f, 1.0f, Color::White, SpriteBatch::JUSTIFY_LEFT);
    const SpriteBatch::DrawAction& action = onlyAction(batch);
    ASSERT_EQ(action.verts.size(), 12u);
    EXPECT_FLOAT_EQ(action.verts[9].uv.x, 24.0f / 64.0f); // the "?" rectangle
}

TEST_F(SpriteBatchTextTest, GlyphsGoToTheActionOfTheirPage)
{
    SpriteBatch layered;
    layered.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    layered.drawQuad(2, page0, Vector2(0, 0), 0, Vector2(1, 1), Color::White, Torvane::VCBM_MODULATE);
    layered.drawQuad(2, fakeTexture(99), Vector2(0, 0), 0, Vector2(1, 1), Color::White, Torvane::VCBM_MODULATE);
    // In this mode the two quads have separate actions. The text adds 2 * 6 = 12 vertices to the 6
    // already there for page 21, which gives 18, and no third action appears.
    layered.drawString(2, &font, "ab", Vector2(0, 0), 0.0f, 1.0f, Color::White, SpriteBatch::JUSTIFY_LEFT);
    // Text always joins the first action of its page on the layer, drawn before the second quad.
    EXPECT_EQ(landings(layered), (std::vector<Landing>{{2, 21, 18}, {2, 99, 6}}));

    SpriteBatch pages;
    pages.start();
    // Set before the text is drawn, since the section takes its mode from the font. Each test gets
    // its own fixture, so the change does not reach other tests.
    font.mBlendMode = Torvane::VCBM_ADDITIVE;
    // The euro sign is on the second page. The last "a" returns to the first page's action, so
    // that one holds 12 vertices and the other 6.
    pages.drawString(&font, "a\u20aca", Vector2(0, 0), 0.0f, 1.0f, Color::White, SpriteBatch::JUSTIFY_LEFT);
    EXPECT_EQ(landings(pages), (std::vector<Landing>{{0, 21, 12}, {0, 22, 6}}));
    EXPECT_EQ(pages.getDrawActions().at(0)[0]->blendSections[0].mode, Torvane::VCBM_ADDITIVE);
}

// Covers a font that was never loaded, a null font, and one with metrics but no page textures. In
// each case the call must return without creating an action, which would otherwise have no texture
// to draw with.
TEST_F(SpriteBatchTextTest, FontsThatCannotDrawAddNothing)
{
    Torvane::BitmapFont failed;
    SpriteBatch batch;
    batch.start();
    batch.drawString(&failed, "abc", Vector2(0, 0), 0.0f, 1.0f, Color::White, SpriteBatch::JUSTIFY_CENTER);
    batch.drawString(nullptr, "abc", Vector2(0, 0), 0.0f, 1.0f, Color::White, SpriteBatch::JUSTIFY_LEFT);
    batch.drawStringClipped(0, nullptr, "abc", Vector2(0, 0), Rect(0, 0, 9, 9), 0.0f, 1.0f, Color::White,
                            SpriteBatch::JUSTIFY_LEFT);
    EXPECT_TRUE(landings(batch).empty());

    Torvane::BitmapFont noPages;
    ASSERT_TRUE(TestSupport::loadFont(noPages, TestSupport::fixtureFontText()));
    batch.drawString(&noPages, "abc", Vector2(0, 0), 0.0f, 1.0f, Color::White, SpriteBatch::JUSTIFY_LEFT);
    EXPECT_TRUE(landings(batch).empty());
}

TEST_F(SpriteBatchTextTest, AFontWithoutItsOwnGlyphsStillEndsEveryText)
{
    // A first load that failed, then the game's icon glyph: the end of the
    // text must not turn into the icon.
    Torvane::BitmapFont iconsOnly;
    // The description is cut off after 50 characters so that loading fails, and the object is then
    // used further with nothing but the added icon glyph.
    EXPECT_FALSE(TestSupport::loadFont(iconsOnly, TestSupport::fixtureFontText().substr(0, 50)));
    iconsOnly.addGlyphKey('$', Rect(0, 0, 8, 8), Vector2(8, 8), Vector2(0, 0), 8.0f, fakeTexture(30, 8, 8));
    // Twelve characters, the space included, and none of them is in the font. Each still gives one
    // quad, so the two draws make 2 * 12 * 6 = 144 vertices; a further quad per text would mean
    // that the end of the text was drawn as a glyph.
    const std::string text = "v0.1.0 BUILD";
    // All three justifications are tried because measuring line widths for centre and right also
    // has to recognise the end of the text, not just the drawing itself.
    for (auto just : {SpriteBatch::JUSTIFY_LEFT, SpriteBatch::JUSTIFY_CENTER, SpriteBatch::JUSTIFY_RIGHT}) {
        SpriteBatch batch;
        batch.start();
        batch.drawString(&iconsOnly, text, Vector2(0, 0), 0.0f, 1.0f, Color::White, just);
        batch.drawStringClipped(1, &iconsOnly, text, Vector2(0, 0), Rect(0, 0, 1000, 1000), 0.0f, 1.0f,
                                Color::White, just);
        // One quad per character but the space, which the font lacks too.
        EXPECT_EQ(batch.getVertexCount(), 2u * 12u * 6u) << just;
        batch.flush();
    }
}

} // namespace
