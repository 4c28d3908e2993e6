/*
 * Checks how a label fits, aligns, colours and layers its text, and how it tiles its background.
 * Settings such as font, padding and base scale go in before setText, which measures the text and
 * settles mTextScale. Drawing goes into a sprite batch, whose vertices are then read back per
 * layer and reduced to boxes or colours, so no real rendering is needed.
 */
#include "../Graphics/FontTestSupport.h"
#include "GUITestSupport.h"

#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using GUITest::boxOf;
using GUITest::layerVerts;
using Torvane::Color;
using Torvane::SpriteBatch;
using Torvane::Vector2;
using Torvane::Widget_Label;

// The fixture font: letters 5 wide (glyph 4 wide), lines 10 high, and an "a"
// glyph that reaches the bottom of its line.
class LabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestSupport::loadFont(font, TestSupport::fixtureFontText()));
        font.addPageTexture(TestSupport::fakeTexture(9));
    }

    Widget_Label* make(Vector2 position, Vector2 size)
    {
        label.reset(new Widget_Label(1, position, size));
        // The label keeps a bare pointer to the font, and it needs one before setText can measure
        // anything.
        label->mFont = &font;
        return label.get();
    }

    std::map<int, std::vector<Torvane::PositionTextureColorVert>> draw()
    {
        // A fresh batch for each call keeps the vertices of one drawing out of the next; what is
        // returned is a map from layer to vertices.
        SpriteBatch batch;
        batch.start();
        label->draw(&batch);
        return layerVerts(batch);
    }

    TestSupport::QuietLogger quiet;
    // Declared before label and so destroyed after it, because label points at this font.
    Torvane::BitmapFont font;
    std::unique_ptr<Widget_Label> label;
};

TEST_F(LabelTest, TextShrinksToTheBoxInsideThePaddings)
{
    struct Case {
        const char* name;
        Vector2 size;
        float paddingX;     // fraction of the width, left and right
        float baseScale;
        std::string text;
        float scale;
    };
    // The heights work like the widths: a box 9 high leaves 9 - 2 x 2 = 5 for a line of 10, hence
    // 0.5. A box 8 high would allow 0.4, but the base scale of 0.25 is smaller and stays. The
    // width rule goes by the unscaled width: 300 is over 146, so 146 / 300 is taken even where a
    // base scale of 0.25 would have fitted.
    const Case cases[] = {
        // 300 wide in 150 less a margin of 2 on each side.
        {"too wide", {200, 50}, 0.125f, 1.0f, std::string(60, 'a'), 146.0f / 300.0f},
        {"width rule replaces a smaller base scale", {200, 50}, 0.125f, 0.25f, std::string(60, 'a'),
         146.0f / 300.0f},
        {"fits: base scale kept", {200, 50}, 0.0f, 0.25f, "aaaa", 0.25f},
        {"too tall", {200, 9}, 0.0f, 1.0f, "aaaa", 0.5f},
        {"height never raises the scale", {200, 8}, 0.0f, 0.25f, "aaaa", 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(Vector2(100, 100), c.size);
        label->setPadding(c.paddingX, c.paddingX, 0.0f, 0.0f);
        label->mBaseTextScale = c.baseScale;
        label->setText(c.text);
        EXPECT_FLOAT_EQ(label->mTextScale, c.scale);
    }
}

TEST_F(LabelTest, EmptyTextKeepsTheMeasurementAndDrawsNothing)
{
    make(Vector2(100, 100), Vector2(200, 50));
    label->setText("aaaa");
    label->setText("");
    // The size still belongs to "aaaa": four letters of 5 by one line of 10.
    EXPECT_EQ(label->mTextSize, Vector2(20, 10));
    EXPECT_TRUE(draw().empty());
}

TEST_F(LabelTest, AlignmentPlacesTheTextInsideThePaddedBox)
{
    // Box x 0..200, y 75..125; paddings left 20, right 10, top 5, bottom 10,
    // and the fit's margin of 2 inside them.
    struct Case {
        Widget_Label::VAlign v;
        Widget_Label::HAlign h;
        float left;    // left edge of the drawn glyphs
        float bottom;  // bottom edge of the line
    };
    // The room for text is x 22..188 and y 82..113, and the text is 20 x 10. Right alignment
    // starts it at 188 - 20 = 168, and centring at 105 - 10 = 95. The top line ends at 82 + 10 =
    // 92. Centred vertically, the line spans 95..105, around the middle of the whole box at y 100.
    const Case cases[] = {
        {Widget_Label::VA_TOP, Widget_Label::HA_LEFT, 22, 92},
        {Widget_Label::VA_CENTER, Widget_Label::HA_CENTER, 95, 105},
        {Widget_Label::VA_BOTTOM, Widget_Label::HA_RIGHT, 168, 113},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " " << c.h);
        make(Vector2(100, 100), Vector2(200, 50));
        label->mVAlign = c.v;
        label->mHAlign = c.h;
        label->setPadding(0.1f, 0.05f, 0.1f, 0.2f);
        label->setText("aaaa");
        const Torvane::AABB text = boxOf(draw()[1]);
        EXPECT_FLOAT_EQ(text.Min.x, c.left);
        EXPECT_FLOAT_EQ(text.Max.y, c.bottom);
    }
}

TEST_F(LabelTest, BackgroundDecidesTheTextLayer)
{
    struct Case {
        const char* name;
        bool texture;
        Color background;
        // Only zero or not zero matters below: zero means no background quad, so the text itself
        // is on layer 1.
        size_t layer1Verts;  // background quad and/or text
        bool textOnLayer2;
    };
    const Case cases[] = {
        {"opaque white, no texture: text only", false, Color::White, 0, false},
        {"coloured box", false, Color(10, 20, 30, 200), 1, true},
        {"texture tinted", true, Color(10, 20, 30, 200), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(Vector2(100, 100), Vector2(200, 50));
        if (c.texture)
            label->setBGTexture(TestSupport::fakeTexture(5));
        label->mBGColor = c.background;
        label->setText("aa");
        auto verts = draw();
        EXPECT_EQ(verts.count(2) == 1, c.textOnLayer2);
        if (c.layer1Verts) {
            const Torvane::AABB box = boxOf(verts[1]);
            EXPECT_EQ(box.Min, Vector2(0, 75));
            EXPECT_EQ(box.Max, Vector2(200, 125));
            EXPECT_EQ(verts[1].front().color, c.background);
        } else {
            // The text keeps to layer 1 when no quad is drawn beneath it; with a quad there it
            // moves up to layer 2.
            EXPECT_EQ(verts[1].front().color, Color::Black) << "layer 1 holds the text";
        }
    }
}

TEST_F(LabelTest, DisabledTextIsTranslucentBlack)
{
    make(Vector2(100, 100), Vector2(200, 50));
    label->mTextColor = Color(200, 10, 10);
    label->setText("aa");
    label->setEnabled(false);
    EXPECT_EQ(draw()[1].front().color, Color(0, 0, 0, 96));
}

TEST_F(LabelTest, TextScalesWithTheSmallerLocalScale)
{
    make(Vector2(100, 100), Vector2(400, 100));
    label->setText("aaaa");
    const float fullWidth = boxOf(draw()[1]).Max.x - boxOf(draw()[1]).Min.x;
    // The factor is the smaller of 2 and 0.5, so glyphs that spanned 3 x 5 + 4 = 19 now span 9.5.
    label->setLocalScale(Vector2(2.0f, 0.5f));
    const Torvane::AABB half = boxOf(draw()[1]);
    EXPECT_FLOAT_EQ(half.Max.x - half.Min.x, fullWidth * 0.5f);
}

TEST_F(LabelTest, TilesRepeatTheBackgroundAndAnimationScrollsIt)
{
    make(Vector2(100, 100), Vector2(200, 50));
    label->setBGTexture(TestSupport::fakeTexture(5));
    label->setTile(Vector2(2, 3));
    EXPECT_EQ(label->mBGUVRect.size, Vector2(2, 3));
    // A zero count is worked out from the other one: 4 tiles across 200 are 50 wide, and at an
    // aspect of 1 also 50 high, so the box of 50 holds one row.
    label->setTile(Vector2(4, 0), 1.0f);
    EXPECT_EQ(label->mBGUVRect.size, Vector2(4, 1)) << "tiles keep their aspect";

    label->setTileAnimation(Vector2(0.25f, 0));
    Torvane::Widget::WidgetActionRet ret;
    // Two updates of very different length each scroll by 0.25, giving 0.5. The return value is
    // false because scrolling is nothing to report.
    EXPECT_FALSE(label->update(10.0f, ret));
    label->update(0.01f, ret);
    EXPECT_EQ(label->mBGUVRect.position, Vector2(0.5f, 0)) << "once per update, whatever the time";
}

} // namespace
