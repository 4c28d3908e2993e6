/*
 * Follows a moving text box from where a text enters, through its crossing and the change to the
 * next entry, to taps and drawing. makeBox queues entries of known size by hand, so the expected
 * positions can be worked out from the 200 x 40 box. The movement tests call update directly with
 * fixed time steps and read the box's fields. The tap test sends touches through a WidgetManager,
 * which passes the box's reports on to Events. The drawing tests record into a SpriteBatch and
 * look at its layers, background on 1 and text on 2.
 */
#include "Torvane/Graphics/FontTestSupport.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_MovingTextBox.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Torvane::Color;
using Torvane::SpriteBatch;
using Torvane::TextLineInfo;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_MovingTextBox;

struct Events : Torvane::WidgetManagerEventHandler {
    // Adds up only reports whose valBool is set, so a report without it would not pass for a tap.
    void handleEvent(int, const Widget::WidgetActionRet& ret, Widget*) override { taps += ret.valBool ? 1 : 0; }
    int taps = 0;
};

// A box 200 x 40 at (160, 100) whose entries have fixed sizes, so that the
// geometry does not depend on a font.
Widget_MovingTextBox* makeBox(int direction, std::vector<Vector2> sizes)
{
    // The caller takes over the raw pointer: the tests put it in a unique_ptr or hand it to a
    // manager.
    auto* box = new Widget_MovingTextBox(3, Vector2(160, 100), Vector2(200, 40));
    box->mDirection = direction;
    box->mSpeed = 100.0f;
    for (size_t i = 0; i < sizes.size(); ++i)
        box->mEntries.push_back(TextLineInfo{"entry" + std::to_string(i), sizes[i]});
    // Entries pushed straight into the queue bypass appendString, so the first one has to be
    // placed by hand. Without entries the position stays at (0, 0).
    if (!sizes.empty())
        box->_setTextStartingPos();
    return box;
}

TEST(MovingTextBoxTest, TextStartsJustBeyondTheEdgeItEntersFrom)
{
    struct Case {
        int direction;
        Vector2 start;
    };
    // Positions are relative to the box's centre. Along the movement the start is half of box plus
    // text, (200 + 100) / 2 = 150 or (40 + 20) / 2 = 30; across it, minus half the text, -20 / 2 =
    // -10 or -100 / 2 = -50.
    const Case cases[] = {
        {Widget_MovingTextBox::TMD_LEFT, Vector2(150, -10)},
        {Widget_MovingTextBox::TMD_RIGHT, Vector2(-150, -10)},
        {Widget_MovingTextBox::TMD_UP, Vector2(-50, 30)},
        {Widget_MovingTextBox::TMD_DOWN, Vector2(-50, -30)},
        // Unknown directions leave the text where it was.
        {7, Vector2(0, 0)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Widget_MovingTextBox> box(makeBox(c.direction, {Vector2(100, 20)}));
        EXPECT_EQ(box->mTextPosition, c.start) << "direction " << c.direction;
    }
}

// Each entry crosses the whole box and is replaced only once its far edge
// has passed the text area's far border; the next entry restarts at its own
// starting position, and after the last the first comes again.
TEST(MovingTextBoxTest, EntryIsReplacedOnceItHasCrossedTheTextArea)
{
    struct Case {
        const char* name;
        int direction;
        float padding;
        // Seconds at 100 points per second until the entry is replaced.
        float crossing;
        Vector2 secondStart;
    };
    // The way is box plus text: 200 + 100 = 300 points take 3 s, 40 + 20 = 60 take 0.6 s. Padding
    // brings the far border nearer but leaves the start alone: (300 - 20) / 100 = 2.8 s, and the
    // second entry still starts at (200 + 60) / 2 = 130.
    const Case cases[] = {
        {"left", Widget_MovingTextBox::TMD_LEFT, 0.0f, 3.0f, Vector2(130, -5)},
        {"right", Widget_MovingTextBox::TMD_RIGHT, 0.0f, 3.0f, Vector2(-130, -5)},
        {"up", Widget_MovingTextBox::TMD_UP, 0.0f, 0.6f, Vector2(-30, 25)},
        {"down", Widget_MovingTextBox::TMD_DOWN, 0.0f, 0.6f, Vector2(-30, -25)},
        {"left, padded by 20", Widget_MovingTextBox::TMD_LEFT, 20.0f, 2.8f, Vector2(130, -5)},
        {"down, padded by 5", Widget_MovingTextBox::TMD_DOWN, 5.0f, 0.55f, Vector2(-30, -25)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Widget_MovingTextBox> box(makeBox(c.direction, {Vector2(100, 20), Vector2(60, 10)}));
        box->setPadding(c.padding, c.padding, c.padding, c.padding);
        Widget::WidgetActionRet ret;
        const float dt = 0.01f;
        int steps = 0;
        // The limit of 1000 steps, 10 s of movement, ends the test with a failure instead of a
        // hang if the entry is never replaced.
        while (box->mCurrentEntry == 0 && steps < 1000) {
            box->update(dt, ret);
            ++steps;
        }
        EXPECT_NEAR(steps * dt, c.crossing, 0.015f) << c.name;
        // Compared exactly, because the update that changes the entry must not also move the new
        // one.
        EXPECT_EQ(box->mTextPosition, c.secondStart) << c.name;
        // A move alone reports nothing.
        EXPECT_FALSE(box->update(dt, ret)) << c.name;

        // The second of two entries is current here, so one more advance has to wrap round to
        // index 0.
        box->advanceToNextString();
        EXPECT_EQ(box->mCurrentEntry, 0u) << c.name;
    }
}

TEST(MovingTextBoxTest, AppendedTextsAreMeasuredAtScaleOneAndTheFirstStartsAtOnce)
{
    Torvane::BitmapFont font;
    ASSERT_TRUE(TestSupport::loadFont(font, TestSupport::fixtureFontText()));
    Widget_MovingTextBox box(3, Vector2(160, 100), Vector2(200, 40));
    box.mFont = &font;
    // A text scale other than 1 shows that neither the stored size nor the starting position is
    // multiplied by it.
    box.mTextScale = 2.0f;

    box.appendString("abc");
    const Vector2 first = font.measureString("abc", 1.0f);
    ASSERT_EQ(box.mEntries.size(), 1u);
    EXPECT_EQ(box.mEntries[0].size, first);
    EXPECT_EQ(box.mTextPosition, Vector2((first.x + 200) * 0.5f, -first.y * 0.5f));

    // A later entry joins the queue without disturbing the one under way.
    Widget::WidgetActionRet ret;
    // 10 points per second for half a second is 5 points, far too little to finish the crossing,
    // so the first entry is still under way when the second is appended.
    box.mSpeed = 10.0f;
    box.update(0.5f, ret);
    const Vector2 moved = box.mTextPosition;
    box.appendString("abcdefgh");
    EXPECT_EQ(box.mEntries[1].size, font.measureString("abcdefgh", 1.0f));
    EXPECT_EQ(box.mCurrentEntry, 0u);
    EXPECT_EQ(box.mTextPosition, moved);
}

// A tap is a finger that goes down and up on the box without leaving it; it
// is reported once, also by a box with nothing to show.
TEST(MovingTextBoxTest, TapIsReportedOnceAndSlidingOffCancelsIt)
{
    Events events;
    Torvane::WidgetManager manager(&events, Vector2(320, 480));
    manager.addWidget(makeBox(Widget_MovingTextBox::TMD_LEFT, {}), 0);

    manager.touchDown(1, Vector2(160, 100));
    manager.update(0.016f);
    manager.touchUp(1, Vector2(160, 100));
    manager.update(0.016f);
    // A second update after the finger is up would raise the count to 2 if the tap were not
    // cleared once reported.
    manager.update(0.016f);
    EXPECT_EQ(events.taps, 1);

    manager.touchDown(2, Vector2(160, 100));
    manager.update(0.016f);
    // The box spans y 80 to 120, so 200 is outside. Coming back before the finger lifts does not
    // revive the tap, and the count stays at 1.
    manager.touchMoved(2, Vector2(160, 200), Vector2(160, 100));
    manager.update(0.016f);
    manager.touchMoved(2, Vector2(160, 100), Vector2(160, 200));
    manager.update(0.016f);
    manager.touchUp(2, Vector2(160, 100));
    manager.update(0.016f);
    EXPECT_EQ(events.taps, 1);
}

TEST(MovingTextBoxTest, BackgroundGreysWhileHeldAndDisabledTextIsFaint)
{
    Torvane::SharedPtr<Torvane::Texture> page = TestSupport::fakeTexture(9);
    Torvane::BitmapFont font;
    ASSERT_TRUE(TestSupport::loadFont(font, TestSupport::fixtureFontText()));
    font.addPageTexture(page);

    std::unique_ptr<Widget_MovingTextBox> box(makeBox(Widget_MovingTextBox::TMD_LEFT, {}));
    box->setBGTexture(TestSupport::fakeTexture(5));
    box->mBGColor = Color(10, 20, 30, 255);
    box->mFont = &font;
    box->mTextColor = Color(200, 0, 0, 255);
    box->appendString("ab");
    // appendString has just placed the text beyond the right edge; this brings it back to the
    // middle of the box for drawing.
    box->mTextPosition = Vector2(-5, -5);

    struct Case {
        const char* name;
        bool held;
        bool enabled;
        Color background;
        Color text;
    };
    // Holding replaces the background colour with mid grey and leaves the text alone. Disabling
    // does the reverse: the text turns black at alpha 96, whatever its own colour, and the
    // background stays.
    const Case cases[] = {
        {"idle", false, true, Color(10, 20, 30, 255), Color(200, 0, 0, 255)},
        {"held", true, true, Color(128, 128, 128, 255), Color(200, 0, 0, 255)},
        {"disabled", false, false, Color(10, 20, 30, 255), Color(0, 0, 0, 96)},
    };
    for (const Case& c : cases) {
        // Set directly instead of through touches: -1 means no finger, and 4 is just some finger
        // id.
        box->mHeldFinger = c.held ? 4 : -1;
        box->setEnabled(c.enabled);
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        box->draw(&batch);
        const auto& layers = batch.getDrawActions();
        // These have to be assertions that stop the test, since at() below throws for a layer that
        // was not drawn.
        ASSERT_EQ(layers.count(1), 1u) << c.name;
        ASSERT_EQ(layers.count(2), 1u) << c.name;
        for (const auto& vert : layers.at(1).front()->verts)
            EXPECT_EQ(vert.color, c.background) << c.name;
        for (const auto& vert : layers.at(2).front()->verts)
            EXPECT_EQ(vert.color, c.text) << c.name;
    }
}

TEST(MovingTextBoxTest, EmptyBoxDrawsOnlyItsBackground)
{
    Torvane::BitmapFont font;
    ASSERT_TRUE(TestSupport::loadFont(font, TestSupport::fixtureFontText()));
    font.addPageTexture(TestSupport::fakeTexture(9));
    std::unique_ptr<Widget_MovingTextBox> box(makeBox(Widget_MovingTextBox::TMD_LEFT, {}));
    box->setBGTexture(TestSupport::fakeTexture(5));
    box->mFont = &font;

    Widget::WidgetActionRet ret;
    // A full second at speed 100 would carry a text 100 points; with no entries the position must
    // not change.
    EXPECT_FALSE(box->update(1.0f, ret));
    EXPECT_EQ(box->mTextPosition, Vector2(0, 0));
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    box->draw(&batch);
    // The font and its page are ready for use, so the missing text layer is due to the empty queue
    // alone.
    ASSERT_EQ(batch.getDrawActions().size(), 1u);
    EXPECT_EQ(batch.getDrawActions().begin()->first, 1);
}

} // namespace
