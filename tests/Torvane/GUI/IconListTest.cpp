#include "Torvane/Graphics/FontTestSupport.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_IconList.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Torvane::Color;
using Torvane::FingerInfo;
using Torvane::SpriteBatch;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_IconList;

struct Picks : Torvane::WidgetManagerEventHandler {
    void handleEvent(int, const Widget::WidgetActionRet& ret, Widget*) override
    {
        EXPECT_TRUE(ret.valBool);
        ids.push_back(ret.valInt1);
    }
    std::vector<int> ids;
};

// Three 40 x 40 icons per row, edge padding 10, icon padding 5, 200 high, at
// (160, 240): the box is 150 x 200, the inner area 130 x 180, and icon k has
// its centre at (-45 + 45 column, offset - 70 + 45 row) from the widget's
// centre. Icon ids are 100 + index.
Widget_IconList* makeList(int icons)
{
    auto* list = new Widget_IconList(5, Vector2(160, 240), Vector2(10, 10));
    list->setIconListSizes(Vector2(40, 40), 3, 200, 10, 5);
    for (int k = 0; k < icons; ++k)
        list->addIcon(TestSupport::fakeTexture(20 + k), 100 + k);
    return list;
}

TEST(IconListTest, SizesAndScrollRange)
{
    struct Case {
        int icons;
        float lowest;
    };
    // Five rows of 45 need 225 of the 180 inner points; four fit exactly.
    const Case cases[] = {{0, 0}, {9, 0}, {12, 0}, {13, -45}, {15, -45}, {16, -90}};
    for (const Case& c : cases) {
        std::unique_ptr<Widget_IconList> list(makeList(c.icons));
        EXPECT_EQ(list->mBaseSize, Vector2(150, 200));
        EXPECT_FLOAT_EQ(list->mLowestOffset, c.lowest) << c.icons << " icons";
    }
}

TEST(IconListTest, RefusesRowsWithoutIcons)
{
    Widget_IconList list(5, Vector2(160, 240), Vector2(10, 10));
    list.setIconListSizes(Vector2(40, 40), 0, 200, 10, 5);
    EXPECT_EQ(list.mIconsPerRow, 1);
    list.addIcon(TestSupport::fakeTexture(20), 1);
    EXPECT_EQ(list._iconFromPos(Vector2(0, -70)), 0);
}

TEST(IconListTest, IconUnderALocalPoint)
{
    struct Case {
        float offset;
        Vector2 local;
        int index;
    };
    const Case cases[] = {
        {0, Vector2(-45, -70), 0},
        {0, Vector2(0, -70), 1},
        {0, Vector2(45, -25), 5},
        // Right of the last column counts on into the next row.
        {0, Vector2(90, -70), 3},
        {0, Vector2(0, 80), 10},
        {0, Vector2(45, 80), 11},
        {0, Vector2(0, 130), -1},
        {0, Vector2(0, -200), -1},
        {-45, Vector2(-45, -70), 3},
    };
    std::unique_ptr<Widget_IconList> list(makeList(12));
    for (const Case& c : cases) {
        list->mScrollOffset = c.offset;
        EXPECT_EQ(list->_iconFromPos(c.local), c.index) << c.local.x << ", " << c.local.y << " at " << c.offset;
    }
}

struct IconListManagerTest : ::testing::Test {
    IconListManagerTest() : manager(&picks, Vector2(320, 480)), list(makeList(13)) { manager.addWidget(list, 0); }

    Picks picks;
    Torvane::WidgetManager manager;
    Widget_IconList* list;
};

TEST_F(IconListManagerTest, StillTapSelectsAnyMovementCancels)
{
    // Icon 4: column 1, row 1, at (160, 215).
    manager.touchDown(1, Vector2(160, 215));
    manager.update(0.016f);
    manager.update(0.016f);
    manager.touchUp(1, Vector2(160, 215));
    manager.update(0.016f);
    manager.update(0.016f);
    EXPECT_EQ(picks.ids, (std::vector<int>{104}));
    EXPECT_EQ(list->mSelectedIcon, 4);

    manager.touchDown(2, Vector2(115, 170));
    manager.update(0.016f);
    manager.touchMoved(2, Vector2(115, 171), Vector2(115, 170));
    manager.update(0.016f);
    manager.touchUp(2, Vector2(115, 171));
    manager.update(0.016f);
    EXPECT_EQ(picks.ids, (std::vector<int>{104}));
    EXPECT_EQ(list->mSelectedIcon, 4);
}

// Dragged past an end the grid follows at half speed; let go, it springs
// back by half the distance per update and jumps the last 3 points.
TEST(IconListTest, RubberBandAndSpringBack)
{
    struct Case {
        const char* name;
        int icons;
        float start;
        std::vector<float> drags;
        float afterDrag;
        std::vector<float> settling;
    };
    const Case cases[] = {
        {"past the top", 13, 0, {20, 20}, 20, {10.5f, 5.75f, 3.375f, 1}},
        {"past the bottom", 13, -45, {-20}, -55, {-50, -47.5f, -45}},
        {"back toward the range at full speed", 13, 20, {-10}, 10, {5.5f, 3.25f, 1}},
        {"within the range", 13, -10, {-30}, -40, {-40}},
        {"nothing to scroll", 9, 0, {-30}, -15, {-7.5f, -3.75f, 0}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Widget_IconList> list(makeList(c.icons));
        list->mScrollOffset = c.start;
        FingerInfo finger;
        finger.curPosition = finger.lastPosition = Vector2(160, 240);
        ASSERT_TRUE(list->acceptNewFingerDown(1, &finger));
        for (float drag : c.drags) {
            finger.curPosition = finger.lastPosition + Vector2(0, drag);
            list->releaseFingerMoved(1, &finger);
            finger.lastPosition = finger.curPosition;
        }
        EXPECT_FLOAT_EQ(list->mScrollOffset, c.afterDrag) << c.name;
        // A resting report leaves no speed to coast with.
        list->releaseFingerStayed(1, &finger);
        Widget::WidgetActionRet ret;
        list->update(0.016f, ret);
        list->releaseFingerUp(1, &finger);
        for (size_t i = 0; i < c.settling.size(); ++i) {
            EXPECT_FALSE(list->update(0.016f, ret));
            EXPECT_FLOAT_EQ(list->mScrollOffset, c.settling[i]) << c.name << " update " << i;
        }
    }
}

TEST(IconListTest, FlingCoastsWithFriction)
{
    std::unique_ptr<Widget_IconList> list(makeList(16));
    list->mScrollOffset = -20;
    FingerInfo finger;
    finger.curPosition = finger.lastPosition = Vector2(160, 240);
    list->acceptNewFingerDown(1, &finger);
    finger.curPosition = Vector2(160, 236);
    list->releaseFingerMoved(1, &finger);
    Widget::WidgetActionRet ret;
    list->update(0.1f, ret);
    list->releaseFingerUp(1, &finger);
    EXPECT_FLOAT_EQ(list->mScrollOffset, -24);
    list->update(0.1f, ret);
    list->update(0.1f, ret);
    // At -40 points per second: -4, then -4 x 0.9.
    EXPECT_NEAR(list->mScrollOffset, -24 - 4 - 3.6f, 1e-4f);
}

struct Quad {
    int layer;
    uint32_t texture;
    Vector2 centre;
    Vector2 size;
    float uvTop;
    float uvHeight;
    Color color;
};

std::vector<Quad> drawList(Widget_IconList& list)
{
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    list.draw(&batch);
    std::vector<Quad> quads;
    for (const auto& layer : batch.getDrawActions()) {
        for (const SpriteBatch::DrawAction* action : layer.second) {
            Vector2 low(1e9f, 1e9f), high(-1e9f, -1e9f);
            float uvTop = 1e9f, uvBottom = -1e9f;
            for (const auto& vert : action->verts) {
                low = Vector2(std::min(low.x, vert.position.x), std::min(low.y, vert.position.y));
                high = Vector2(std::max(high.x, vert.position.x), std::max(high.y, vert.position.y));
                uvTop = std::min(uvTop, vert.uv.y);
                uvBottom = std::max(uvBottom, vert.uv.y);
            }
            quads.push_back({layer.first, action->textureName, (low + high) * 0.5f, high - low, uvTop,
                             uvBottom - uvTop, action->verts.front().color});
        }
    }
    return quads;
}

// Icons across the inner area's top and bottom edges are cut, their pictures
// the same way; icons wholly outside are not drawn.
TEST(IconListDrawTest, IconsAreCutAtTheInnerArea)
{
    std::unique_ptr<Widget_IconList> list(makeList(13));
    list->mScrollOffset = -20;
    list->mSelectedIcon = 1;
    const std::vector<Quad> quads = drawList(*list);

    std::vector<Quad> icons;
    for (const Quad& q : quads) {
        if (q.layer == 2)
            icons.push_back(q);
    }
    ASSERT_EQ(icons.size(), 13u);
    // Icon 0 loses its top half, icon 12 its bottom half.
    EXPECT_EQ(icons[0].texture, 20u);
    EXPECT_NEAR(icons[0].centre.y, 160, 1e-3f);
    EXPECT_NEAR(icons[0].size.y, 20, 1e-3f);
    EXPECT_NEAR(icons[0].uvTop, 0.5f, 1e-5f);
    EXPECT_NEAR(icons[0].uvHeight, 0.5f, 1e-5f);
    EXPECT_EQ(icons[12].texture, 32u);
    EXPECT_NEAR(icons[12].centre.y, 320, 1e-3f);
    EXPECT_NEAR(icons[12].uvTop, 0.0f, 1e-5f);
    EXPECT_NEAR(icons[12].uvHeight, 0.5f, 1e-5f);
    EXPECT_NEAR(icons[4].size.y, 40, 1e-3f);
    EXPECT_NEAR(icons[4].uvHeight, 1.0f, 1e-5f);

    // Under the layer of icons: the shade, the selected icon's highlight
    // grown by the icon padding, the scroll bar's strip and its thumb.
    std::vector<Quad> below;
    for (const Quad& q : quads) {
        if (q.layer == 1)
            below.push_back(q);
    }
    ASSERT_EQ(below.size(), 4u);
    EXPECT_EQ(below[0].color, Color(0, 0, 0, 153));
    EXPECT_EQ(below[0].size, Vector2(150, 200));
    EXPECT_EQ(below[1].color, Color(255, 0, 0, 255));
    EXPECT_NEAR(below[1].centre.x, 160, 1e-3f);
    EXPECT_NEAR(below[1].size.x, 50, 1e-3f);
    EXPECT_NEAR(below[1].size.y, 30, 1e-3f);
    EXPECT_EQ(below[2].size, Vector2(12, 200));
    // Thumb: 180 x 180 / 225 = 144 long, 36 of travel, 20/45 of the way.
    EXPECT_NEAR(below[3].centre.x, 241, 1e-3f);
    EXPECT_NEAR(below[3].size.y, 144, 1e-3f);
    EXPECT_NEAR(below[3].centre.y, 240 + 36 * (20.0f / 45.0f - 0.5f), 1e-3f);

    // Scrolled to the end, the first row lies wholly above the inner area.
    list->mScrollOffset = -45;
    size_t drawn = 0;
    for (const Quad& q : drawList(*list))
        drawn += q.layer == 2 ? 1 : 0;
    EXPECT_EQ(drawn, 10u);
}

} // namespace
