#include "EditorFixture.h"

#include "Editor/LevelFileComparison.h"
#include "Editor/Screen_EditorObjectSelect.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Host/HostMessageIds.h"
#include "Interactive/YSwitch.h"
#include "support/WordsOnScreen.h"

#include <algorithm>
#include <cmath>

namespace {

using EditorTest::EditorFixture;
using Rururuvo::InteractiveObject;
using Rururuvo::Screen_Editor;
using Torvane::Color;
using Torvane::Vector2;

class Screen_EditorDrawGLTest : public EditorFixture {
protected:
    std::vector<Color> colours(const std::vector<Screen_Editor::LinkQuad>& quads)
    {
        std::vector<Color> out;
        for (const auto& q : quads)
            out.push_back(q.color);
        return out;
    }

    // Clears the target, draws both layers, and counts the pixels that are not clear.
    int drawnPixels()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        editor->draw(0);
        editor->draw(1);
        int drawn = 0;
        for (int y = 0; y < 480; y += 8)
            for (int x = 0; x < 320; x += 8)
                drawn += gl().pixel(x, y).a != 0;
        return drawn;
    }

    // Where the label's text puts ink: the pixels of the widget layer that
    // change when the text is taken away, as rows of ink between clear ones.
    struct Ink {
        int left = 1 << 30;
        int right = -1;
        int top = 1 << 30;
        int bottom = -1;
        std::vector<int> lineHeights;
        int tallest() const { return lineHeights.empty() ? 0 : *std::max_element(lineHeights.begin(), lineHeights.end()); }
    };
    Ink labelInk()
    {
        auto* label = dynamic_cast<Torvane::Widget_Label*>(widget(1000));
        EXPECT_NE(label, nullptr);
        const auto drawn = [&] {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            editor->draw(1);
            return gl().readAll();
        };
        const std::vector<uint8_t> with = drawn();
        const std::string text = label->mText;
        label->mText.clear();
        const std::vector<uint8_t> without = drawn();
        label->mText = text;
        Ink ink;
        int run = 0;
        for (int y = 0; y < gl().height(); ++y) {
            bool inked = false;
            for (int x = 0; x < gl().width(); ++x) {
                const size_t i = (static_cast<size_t>(y) * gl().width() + x) * 4;
                int difference = 0;
                for (int c = 0; c < 3; ++c)
                    difference = std::max(difference, std::abs(int(with[i + c]) - int(without[i + c])));
                if (difference < 48)
                    continue;
                inked = true;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
            if (inked)
                ++run;
            if ((!inked || y + 1 == gl().height()) && run > 0) {
                ink.lineHeights.push_back(run);
                run = 0;
            }
        }
        return ink;
    }

    // The rows inside the dark outline of the label's plate, read down its
    // middle column with its text taken away: first and last.
    std::pair<int, int> insideThePlatesRim()
    {
        auto* label = dynamic_cast<Torvane::Widget_Label*>(widget(1000));
        EXPECT_NE(label, nullptr);
        const std::string text = label->mText;
        label->mText.clear();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        editor->draw(1);
        label->mText = text;
        label->_updateAABB();
        const int x = static_cast<int>((label->mAABB.Min.x + label->mAABB.Max.x) / 2.0f);
        const auto outline = [&](int y) {
            const TestSupport::Pixel p = gl().pixel(x, y);
            return p.a != 0 && p.r + p.g + p.b < 300;
        };
        int top = static_cast<int>(label->mAABB.Min.y);
        while (top < gl().height() && !outline(top))
            ++top;
        while (top < gl().height() && outline(top))
            ++top;
        int bottom = static_cast<int>(label->mAABB.Max.y);
        while (bottom > 0 && !outline(bottom))
            --bottom;
        while (bottom > 0 && outline(bottom))
            --bottom;
        return {top, bottom};
    }
};

TEST_F(Screen_EditorDrawGLTest, SelectedObjectsAreOutlinedByGroupOrPlatinumType)
{
    Screen_Editor& e = openLinks();
    // plate_a is in the first of three groups.
    EXPECT_EQ(e._getObjectHilightColor(object("plate_a")), Color::Cyan);
    e.mGroups.insert(e.mGroups.begin(), std::set<InteractiveObject*>{});
    EXPECT_EQ(e._getObjectHilightColor(object("plate_a")), Color::Magenta) << "second group";
    e.mGroups.insert(e.mGroups.begin(), 3, std::set<InteractiveObject*>{});
    EXPECT_EQ(e._getObjectHilightColor(object("plate_a")), Color::Cyan) << "fifth group, colours cycle";
    EXPECT_EQ(e._getObjectHilightColor(object("spoutA")), Color::Yellow) << "normal";
    EXPECT_EQ(e._getObjectHilightColor(object("spoutB")), Color::Magenta) << "platinum";
    EXPECT_EQ(e._getObjectHilightColor(object("conv")), Color::Green) << "both";
}

TEST_F(Screen_EditorDrawGLTest, LinksDrawAsLinesWithArrowHeadsInTheirColours)
{
    Screen_Editor& e = openLinks();
    // The drain feeds spoutA and, at its left port, the Y-switch; "ghost" is not there.
    select({"drain1"});
    std::vector<Screen_Editor::LinkQuad> quads = e._linkQuads();
    EXPECT_EQ(colours(quads), (std::vector<Color>{Color::Red, Color::Red, Color::Red, Color::Red, Color::Blue,
                                                  Color::Blue}));
    const Vector2 drain = object("drain1")->getWorldPosition();
    const Vector2 spout = object("spoutA")->getWorldPosition();
    ASSERT_EQ(quads.size(), 6u);
    EXPECT_NEAR(quads[0].quad.size.x, drain.distance(spout), 1e-4f);
    EXPECT_NEAR(quads[0].quad.size.y, 0.4f, 1e-6f);
    for (size_t i : {1u, 2u}) {
        EXPECT_NEAR(quads[i].quad.centre.distance(spout), 2.0f, 1e-4f) << "strokes start at the receiver";
        EXPECT_EQ(quads[i].quad.size, Vector2(4, 0.4f));
        const Vector2 back = (quads[i].quad.centre - spout).normalised();
        EXPECT_NEAR(back.dot((drain - spout).normalised()), 0.90630776f, 1e-4f) << "opening back along the link";
    }

    // A Y-switch's lines by band: top red, left blue, right green; the
    // arrow at the Y-switch receiver by its port (right).
    select({"ysw"});
    quads = e._linkQuads();
    EXPECT_EQ(colours(quads), (std::vector<Color>{Color::Red, Color::Red, Color::Red, Color::Blue, Color::Red,
                                                  Color::Red, Color::Green, Color::Green, Color::Green}));

    // A switch's controlled objects in green, the missing one skipped; the
    // converter's spout and the spout's converter in yellow; the balloon's
    // spout in cyan; the vacuum fan's drain in purple.
    const struct {
        const char* name;
        std::vector<Color> expected;
    } cases[] = {
        {"sw", {Color::Green}},
        {"conv", {Color::Yellow}},
        {"spoutB", {Color::Yellow}},
        {"balloon", {Color::Cyan}},
        {"fan", {Color::Purple}},
        {"plate_c", {}},
    };
    for (const auto& c : cases) {
        select({c.name});
        EXPECT_EQ(colours(e._linkQuads()), c.expected) << c.name;
    }
}

TEST_F(Screen_EditorDrawGLTest, NothingIsDrawnWhileCoveredAndTheLevelShowsOtherwise)
{
    Screen_Editor& e = openLinks();
    useScreenProjection();
    e.mIsTop = false;
    EXPECT_EQ(drawnPixels(), 0);
    e.mIsTop = true;
    e.mLoaded = false;
    EXPECT_EQ(drawnPixels(), 0);
    e.mLoaded = true;

    e.mCameraPos = Vector2(e.mWorld->mWorldBounds.Min.x + 30, e.mWorld->mWorldBounds.Max.y - 50);
    e.selectObject(object("drain1"), true);
    e.selectObject(object("ysw"), true);
    EXPECT_GT(drawnPixels(), 40 * 60 * 9 / 10);
    gl().savePNG("editor_links.png");

    // A selected room marker shows only while nothing else is.
    e.mWorld->setRoomPosition(e.mCameraPos);
    e.selectObject(nullptr, false);
    e.mRoomSelected = true;
    EXPECT_GT(drawnPixels(), 0);
}

TEST_F(Screen_EditorDrawGLTest, AnAddedObjectShowsInsideItsOutlineOnTheNextFrame)
{
    Screen_Editor& e = openLinks();
    // An empty spot of the level at the opening zoom, where a bomb spans a few pixels.
    e.mCameraPos = Vector2(e.mWorld->mWorldBounds.Min.x + 30, e.mWorld->mWorldBounds.Max.y - 50);
    // One frame as the screen manager runs it.
    const auto drawWorld = [this] {
        editor->update(1.0f / 60.0f, true);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        editor->draw(0);
    };
    drawWorld();
    std::vector<TestSupport::Pixel> before;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 320; ++x)
            before.push_back(gl().pixel(x, y));

    // Picked from the palette, whose previews go when it closes.
    e.beingStacked();
    Rururuvo::Screen_EditorObjectSelect palette;
    palette.loadPropertyList(Torvane::PropertyList());
    palette.enter();
    Torvane::Message listing(Torvane::MC_APPLICATION, Rururuvo::MID_ReportDropboxFiles);
    listing.mProperties.setValueForKey("0", Torvane::Property(std::string("bomb.hs")));
    listing.mProperties.setValueForKey("count", Torvane::Property(1));
    palette.messageRx(listing);
    ASSERT_EQ(palette.mPreviews.size(), 1u);
    e.addObject("/Objects/bomb.hs");
    palette.exit();
    e.regainedTop();
    InteractiveObject* bomb = e.mObjects.back().object;
    ASSERT_EQ(e.mSelectionOrder, std::vector<InteractiveObject*>{bomb});
    drawWorld();
    gl().savePNG("editor_added_bomb.png");
    // Inside the outline, clear of its strokes, most pixels show the picture
    // instead of the level, and none shows the outline's colour.
    const Torvane::AABB box = bomb->mAABB;
    const Vector2 low = e.mCameraPos - e.mCameraSize * 0.5f;
    const auto column = [&](float x) { return static_cast<int>((x - low.x) / e.mCameraSize.x * 320.0f); };
    const auto row = [&](float y) {
        return static_cast<int>((low.y + e.mCameraSize.y - y) / e.mCameraSize.y * 480.0f);
    };
    int inside = 0, changed = 0, outlined = 0;
    for (int y = row(box.Max.y) + 2; y < row(box.Min.y) - 1; ++y)
        for (int x = column(box.Min.x) + 2; x < column(box.Max.x) - 1; ++x) {
            const TestSupport::Pixel p = gl().pixel(x, y);
            ++inside;
            changed += !(p == before[y * 320 + x]);
            outlined += p.g > 200 && p.r < 60 && p.b < 60;
        }
    ASSERT_GT(inside, 16);
    EXPECT_GT(changed, inside / 2);
    EXPECT_EQ(outlined, 0);
}

// The command buttons down both edges read as one set: a short word shows no
// larger than a long one, and the longest still reads whole.
TEST_F(Screen_EditorDrawGLTest, CommandButtonsShowTheirWordsAtOneReadableSize)
{
    using namespace WordsOnScreen;
    openLinks();
    std::vector<Words> all;
    for (int id = 1; id <= 20; ++id) {
        Torvane::Widget* button = widget(id);
        ASSERT_NE(button, nullptr) << id;
        // Those a selection calls for too.
        button->mVisible = true;
        Words words;
        if (!wordsOf(id, *button, words))
            continue;
        all.push_back(words);
        EXPECT_TRUE(words.frame.grown(-kInkMargin).contains(words.ink))
            << "\"" << words.text << "\" inks " << words.ink << " past its button " << words.frame;
        EXPECT_GE(words.capHeight, kSmallestCapHeight - 1e-3f) << "\"" << words.text << "\" is shrunk below a readable size";
        EXPECT_EQ(words.text.find('\n'), std::string::npos) << "\"" << words.text << "\" is cut";
    }
    // Three of the twenty show pictures instead of words.
    EXPECT_EQ(all.size(), 17u);
    expectOneSize(all, 1, 20, "editor commands");
    EXPECT_GT(drawnPixels(), 0);
    gl().savePNG("editor_commands.png");
}

// The read-only reason is told at the size the label's one line has: the
// label grows down, between the button columns, rather than shrink it.
TEST_F(Screen_EditorDrawGLTest, EveryReasonReadsAtTheLabelsNormalSize)
{
    Screen_Editor& e = openLinks();
    auto* label = dynamic_cast<Torvane::Widget_Label*>(widget(1000));
    ASSERT_NE(label, nullptr);
    const Vector2 layoutSize = label->mBaseSize;
    const Ink normal = labelInk();
    ASSERT_EQ(normal.lineHeights.size(), 1u) << label->mText;
    ASSERT_GE(normal.tallest(), 8) << "a line of the label is some 8 pixels of ink or more";
    const float back = widget(1)->mAABB.Max.x;

    // A change a save would make at its longest: a long object name, key
    // and values, each cut to what the banner shows.
    const std::string name(300, 'N');
    const std::string key(300, 'K');
    const auto level = [&](const std::string& value) {
        return "<Objects><Object name=\"" + name + "\"><AbsoluteLocation value=\"0 0\"/><Properties>" +
               "<Property name=\"" + key + "\" value=\"" + value + "\"/></Properties></Object></Objects>";
    };
    const std::string change = Rururuvo::LevelFileComparison({{}}, std::nullopt, nullptr)
                                   .firstDifference(level(std::string(300, 'a')), level(std::string(300, 'b')));
    ASSERT_NE(change.find("would be saved as"), std::string::npos) << change;
    // A location of three numbers, each as long as a number is written,
    // on an object of a long name: quoted values with spaces inside.
    const std::string threeNumbers =
        Rururuvo::LevelFileComparison({{}}, std::nullopt, nullptr)
            .firstDifference("<Objects><Object name=\"" + name +
                                 "\"><AbsoluteLocation value=\"-1234.56789 -2345.6789 -3456.789\"/></Object></Objects>",
                             "<Objects><Object name=\"" + name +
                                 "\"><AbsoluteLocation value=\"-1234.568 -2345.679\"/></Object></Objects>");
    ASSERT_NE(threeNumbers.find("AbsoluteLocation \"-1234.56789 -2345.67...\" would be saved as \"-1234.568 -2345.679\""),
              std::string::npos)
        << threeNumbers;
    for (const std::string& reason :
         {std::string("the level file changed on disk since it was opened; reload to edit it"),
          std::string("object o1: GridLocation \"1e99,2\" is no cell \"column,row\" in range (and 3 more)"),
          std::string("the level file is empty"), change, threeNumbers}) {
        SCOPED_TRACE(reason);
        e.mLoadError = reason;
        e._updateObjectLabel();
        const Ink ink = labelInk();
        ASSERT_FALSE(ink.lineHeights.empty());
        // A quoted value wider than a line stays whole: the words shrink to
        // keep it inside, as every label's do, but stay readable.
        EXPECT_GE(ink.tallest(), normal.tallest() * (reason == threeNumbers ? 70 : 85) / 100);
        EXPECT_LE(ink.tallest(), normal.tallest() * 120 / 100);
        for (int height : ink.lineHeights)
            EXPECT_GE(height, normal.tallest() * 6 / 10) << "no line is shrunk";
        EXPECT_GT(ink.left, back) << "clear of the left buttons";
        EXPECT_LT(ink.right, 320 - back) << "clear of the right buttons";
        EXPECT_EQ(labelText(), std::string("Read-only, not saved: ") + reason);
        // Clear of the plate's rim by the margin every label keeps, a pixel
        // of filtering aside.
        const auto [top, bottom] = insideThePlatesRim();
        EXPECT_GE(ink.top, top + 1) << "clear of the plate's top rim";
        EXPECT_LE(ink.bottom, bottom - 1) << "clear of the plate's bottom rim";
        // A quoted value stays on one line.
        std::string line;
        for (char c : label->mText + "\n") {
            if (c != '\n') {
                line += c;
                continue;
            }
            EXPECT_EQ(std::count(line.begin(), line.end(), '"') % 2, 0) << "a quoted value split: " << label->mText;
            line.clear();
        }
    }

    // Editable again (a fresh opening), the label is the layout's.
    e.mLoadError.clear();
    e._updateObjectLabel();
    EXPECT_EQ(label->mBaseSize, layoutSize);
    EXPECT_EQ(labelInk().lineHeights, normal.lineHeights);
}

} // namespace
