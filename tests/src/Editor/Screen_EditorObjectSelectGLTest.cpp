/*
 * Tests the palette that shows object files as previews: how it asks for a listing, lays the
 * previews out, scrolls, and turns a tap into an object in the level. A listing is a message built
 * by hand, and its result is read from mPreviews, keyed by object path. Input arrives either as
 * canvas events given to handleEvent or as touches followed by updates. Picks need an editor on
 * the ScreenManager stack, while the palette itself may sit on that stack or be held by the
 * fixture. The last test draws the previews and reads the pixels back to learn where to tap.
 */
#include "EditorStoreFixture.h"

#include "Editor/EditorCameraProjection.h"
#include "Editor/Screen_EditorObjectSelect.h"
#include "Effects/Blending.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/ScreenCapture.h"
#include "Graphics/SpriteBatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>

namespace {

using EditorTest::EditorStoreFixture;
using Rururuvo::InteractiveObject;
using Rururuvo::Screen_Editor;
using Rururuvo::Screen_EditorObjectSelect;
using Torvane::Vector2;

// An object file of one centred rectangle.
std::string box(float w, float h, const char* extra = "")
{
    // The buffer has room for the fixed markup, four points and the one property that is passed in
    // here; snprintf would cut longer text. The corners run from lower left by way of lower right
    // and upper right to upper left.
    char text[512];
    std::snprintf(text, sizeof text,
                  "<InteractiveObject><Shapes><Shape><Point pos=\"%g %g\"/><Point pos=\"%g %g\"/>"
                  "<Point pos=\"%g %g\"/><Point pos=\"%g %g\"/></Shape></Shapes>"
                  "<DefaultProperties>%s</DefaultProperties></InteractiveObject>",
                  -w / 2, -h / 2, w / 2, -h / 2, w / 2, h / 2, -w / 2, h / 2, extra);
    return text;
}

// Names go under the keys "0", "1" and so on, with their number under "count". An empty list still
// carries a count of 0.
Torvane::Message listing(const std::vector<std::string>& names)
{
    Torvane::Message message(Torvane::MC_APPLICATION, Rururuvo::MID_ReportDropboxFiles);
    for (size_t i = 0; i < names.size(); ++i)
        message.mProperties.setValueForKey(std::to_string(i), Torvane::Property(names[i]));
    message.mProperties.setValueForKey("count", Torvane::Property(static_cast<int>(names.size())));
    return message;
}

// Rounds to thousandths and lets %g drop trailing zeros, so the expected boxes can be written as
// plain numbers such as "-28 34 .. -18 40". Adding zero removes the sign of a negative zero.
std::string corners(const Torvane::AABB& box)
{
    char text[64];
    const auto round = [](float f) { return std::round(f * 1000.0f) / 1000.0f + 0.0f; };
    std::snprintf(text, sizeof text, "%g %g .. %g %g", round(box.Min.x), round(box.Min.y), round(box.Max.x),
                  round(box.Max.y));
    return text;
}

// The sizes are chosen for the layout rules: two boxes that share a row, one that no longer fits
// beside them, one wider than a row, one to follow it, and one whose property keeps it out.
class Screen_EditorObjectSelectGLTest : public EditorStoreFixture {
protected:
    void SetUp() override
    {
        EditorStoreFixture::SetUp();
        files->add("/Objects/box_a.hs", box(10, 6));
        files->add("/Objects/box_b.hs", box(20, 10));
        files->add("/Objects/box_c.hs", box(20, 4));
        files->add("/Objects/wide.hs", box(60, 2));
        files->add("/Objects/small.hs", box(4, 2));
        files->add("/Objects/hidden.hs", box(30, 30, "<Property name=\"IgnoreInEditorObjectSelect\" value=\"1\"/>"));
    }

    void TearDown() override
    {
        palette.reset();
        EditorStoreFixture::TearDown();
    }

    // Loads and enters the palette without pushing it on the screen stack, so closing it through
    // ScreenManager does not end it; the fixture owns it.
    Screen_EditorObjectSelect& openPalette()
    {
        palette = std::make_unique<Screen_EditorObjectSelect>();
        palette->loadPropertyList(Torvane::PropertyList());
        palette->enter();
        return *palette;
    }

    // Static, so that it also serves palettes owned by ScreenManager. For a tap the value is a
    // screen position, for a drag a movement in pixels.
    static void canvasEvent(Screen_EditorObjectSelect& screen, int kind, Vector2 value)
    {
        Torvane::Widget::WidgetActionRet ret;
        ret.valInt1 = kind;
        ret.valFloat1 = value.x;
        ret.valFloat2 = value.y;
        screen.handleEvent(Screen_EditorObjectSelect::CANVAS, ret, screen.mWidgetMgr->getWidget(0));
    }

    std::unique_ptr<Screen_EditorObjectSelect> palette;
};

TEST_F(Screen_EditorObjectSelectGLTest, AskedForListingLaysPreviewsInRows)
{
    Screen_EditorObjectSelect& p = openPalette();
    // The request has gone out by the time the palette is entered, before any listing is handed
    // in.
    const Torvane::Message* request = bus->last(Rururuvo::MID_ListDropboxFiles);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->mProperties["extension"].asString(), "hs");
    EXPECT_EQ(request->mProperties["dir"].asString(), "/Content/Objects");
    EXPECT_EQ(corners(Torvane::AABB(p.mCameraPos - p.mCameraSize * 0.5f, p.mCameraPos + p.mCameraSize * 0.5f)),
              "-32 -48 .. 32 48");

    // An empty listing still counts as handled and leaves no previews, whereas a message with
    // another id is turned down.
    EXPECT_TRUE(p.messageRx(listing({})));
    EXPECT_TRUE(p.mPreviews.empty());
    EXPECT_FALSE(p.messageRx(Torvane::Message(Torvane::MC_APPLICATION, Rururuvo::MID_ReportDropboxFiles + 1)));

    // The first name carries folders that must be dropped, since the preview is expected under
    // "/Objects/box_a.hs".
    EXPECT_TRUE(p.messageRx(listing({"a/b/box_a.hs", "hidden.hs", "box_b.hs", "box_c.hs", "wide.hs", "small.hs"})));
    // Left margin -28, right margin 28, first row top 44.
    const struct {
        const char* path;
        const char* box;
    } cases[] = {
        {"/Objects/box_a.hs", "-28 34 .. -18 40"},   // the row's first: top 4 below the row top
        {"/Objects/box_b.hs", "-14 30 .. 6 40"},     // 4 to the right; taller, the row's bottom drops
        {"/Objects/box_c.hs", "-28 18 .. -8 22"},    // would pass 28: a new row 4 below the lowest
        {"/Objects/wide.hs", "-28 8 .. 32 10"},      // wider than the row: alone, past the margin
        {"/Objects/small.hs", "-28 -2 .. -24 0"},    // the row after the wide one
    };
    ASSERT_EQ(p.mPreviews.size(), std::size(cases)) << "folders dropped, the ignored file left out";
    // Beside box_b, box_c would start at 6 + 4 = 10 and end at 30, past the margin of 28. The
    // lowest bottom so far is 30, so the new row's top is 26 and the box hangs 4 below it, at 22.
    for (const auto& c : cases) {
        // Asks with count first, because operator[] on a map adds an empty entry for a missing
        // path, and reading its box would then go through a null pointer.
        ASSERT_EQ(p.mPreviews.count(c.path), 1u) << c.path;
        EXPECT_EQ(corners(p.mPreviews[c.path]->mAABB), c.box) << c.path;
    }

    // Leaving destroys the previews.
    p.exit();
    EXPECT_TRUE(p.mPreviews.empty());
}

TEST_F(Screen_EditorObjectSelectGLTest, ScrollingKeepsMovingAndSlowsUntilATouch)
{
    Screen_EditorObjectSelect& p = openPalette();
    // 48 pixels of 480 down: a tenth of the 96-unit view a frame.
    canvasEvent(p, Torvane::Widget_Canvas::CE_DRAG, Vector2(100.0f, 48.0f));
    EXPECT_FLOAT_EQ(p.mVelocity.y, 9.6f);
    float expected = 0.0f;
    float velocity = 9.6f;
    for (int frame = 0; frame < 3; ++frame) {
        // The step does not depend on the half second passed in: a frame adds the whole velocity
        // and then keeps 95 percent of it. The camera goes to 9.6, then 18.72, then 27.384.
        p.update(0.5f, true);
        expected += velocity;
        velocity *= 0.95f;
        EXPECT_NEAR(p.mCameraPos.y, expected, 1e-4f) << frame;
    }
    EXPECT_FLOAT_EQ(p.mCameraPos.x, 0.0f) << "sideways movement is ignored";
    // A touch by itself stops the glide, so the update that follows must leave the camera where it
    // was.
    p.touchDown(0, Vector2(10.0f, 400.0f));
    EXPECT_FLOAT_EQ(p.mVelocity.y, 0.0f);
    p.update(0.016f, true);
    EXPECT_NEAR(p.mCameraPos.y, expected, 1e-4f);
}

TEST_F(Screen_EditorObjectSelectGLTest, APickHandsTheFirstPathUnderTheFingerToTheEditorAndCloses)
{
    // Screens are created by number, so both makers have to be registered before the pushes below.
    ScreensTest::screenMakers()[8] = [] { return new Screen_Editor(); };
    ScreensTest::screenMakers()[9] = [] { return new Screen_EditorObjectSelect(); };
    Torvane::PropertyList keys;
    keys.setValueForKey("Level", Torvane::Property("/Levels/links.png"));
    Torvane::ScreenManager::pushScreen(8, keys);
    Torvane::ScreenManager::pushScreen(9);
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::ScreenManager::update(0.0f);
    ASSERT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{8, 9}));
    auto* editor = dynamic_cast<Screen_Editor*>(Torvane::ScreenManager::mScreenStack[0]);
    auto* p = dynamic_cast<Screen_EditorObjectSelect*>(Torvane::ScreenManager::mScreenStack[1]);
    ASSERT_TRUE(editor && p);
    const size_t before = editor->mObjects.size();

    // Listed in the other order; laid on top of each other.
    p->messageRx(listing({"box_b.hs", "box_a.hs"}));
    // Both boxes now cover the origin, so a tap in the middle has two candidates. updateShapes has
    // to follow the move, since the pick goes by where the previews lie in the world.
    for (auto& entry : p->mPreviews) {
        entry.second->setLocalPosition(Vector2(0.0f, 0.0f));
        entry.second->updateShapes();
    }
    // A tap on nothing does nothing.
    canvasEvent(*p, Torvane::Widget_Canvas::CE_TAP, Vector2(10.0f, 10.0f));
    Torvane::ScreenManager::update(0.0f);
    EXPECT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{8, 9}));
    EXPECT_EQ(editor->mObjects.size(), before);

    // The middle of the screen is the world origin here. box_a wins although it was listed second,
    // so the order of the paths decides and not that of the listing. The earlier tap at (10, 10)
    // meant world (-30, 46), outside both boxes.
    canvasEvent(*p, Torvane::Widget_Canvas::CE_TAP, Vector2(160.0f, 240.0f));
    ASSERT_EQ(editor->mObjects.size(), before + 1);
    EXPECT_EQ(editor->mObjects.back().file, "/Objects/box_a.hs");
    Torvane::ScreenManager::update(0.0f);
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{8});

    // Without the editor below, a pick is logged and the palette still closes.
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(3);
    Torvane::ScreenManager::pushScreen(9);
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::ScreenManager::update(0.0f);
    ASSERT_EQ(ScreensTest::stackIds(), (std::vector<unsigned int>{3, 9}));
    // The earlier p belonged to the stack that was popped, so the pointer has to be fetched again
    // before use.
    p = dynamic_cast<Screen_EditorObjectSelect*>(Torvane::ScreenManager::mScreenStack[1]);
    p->messageRx(listing({"box_a.hs"}));
    const Vector2 centre = p->mPreviews["/Objects/box_a.hs"]->mAABB.getCenter();
    // A 64-unit view over 320 pixels makes 5 pixels a unit. The centre (-23, 37) therefore lies at
    // 160 - 115 = 45 across and 240 - 185 = 55 down.
    canvasEvent(*p, Torvane::Widget_Canvas::CE_TAP, Vector2(160.0f + centre.x * 5.0f, 240.0f - centre.y * 5.0f));
    Torvane::ScreenManager::update(0.0f);
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{3});

    // Back, from the key or the button, closes once.
    Torvane::ScreenManager::pushScreen(9);
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::ScreenManager::update(0.0f);
    p = dynamic_cast<Screen_EditorObjectSelect*>(Torvane::ScreenManager::mScreenStack[1]);
    // Both requests fall before one update. If each of them removed a screen, screen 3 would go
    // along with the palette.
    p->handleEvent(Screen_EditorObjectSelect::BACK_BUTTON, Torvane::Widget::WidgetActionRet(), nullptr);
    p->backKeyPressed();
    Torvane::ScreenManager::update(0.0f);
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{3});
}

// The box of pixels a preview inks when drawn alone (left, top, right,
// bottom; y downwards), as the palette draws it.
struct PixelBox {
    // The starting values are inside out, so the first inked pixel sets all four sides through min
    // and max, and an untouched box reports itself empty. right and bottom are the last inked
    // pixels, not one past them.
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
    bool empty() const { return right < left; }
};

PixelBox pictureOf(Screen_EditorObjectSelect& p, InteractiveObject* preview, int width, int height)
{
    // Clears to zero alpha, so that any alpha found later was drawn by this preview.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    p.mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    Rururuvo::setCameraProjection(p.mCameraPos, p.mCameraSize);
    Rururuvo::Blending::premultiplied();
    preview->drawBackground(&p.mSpriteBatch, false, 0.2f);
    preview->draw(&p.mSpriteBatch);
    // The batch collects what is drawn, so it has to be flushed before the pixels are read;
    // otherwise the picture could be missing from them.
    p.mSpriteBatch.flush();
    const std::vector<uint8_t> pixels = Torvane::ScreenCapture::readPixels(0, 0, width, height);
    PixelBox box;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] > 16) {
                // Reached when the fourth byte of the pixel, its alpha, is above 16 of 255, so
                // very faint edges do not widen the box.
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// Every shipped object file as the host lists the objects folder.
std::vector<std::string> shippedObjectFiles()
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(std::string(CONTENT_DIR) + "/Objects"))
        if (item.path().extension() == ".hs")
            names.push_back(item.path().filename().string());
    // A directory iterator gives no fixed order; sorting makes the listing the same on every run.
    std::sort(names.begin(), names.end());
    return names;
}

// A tap anywhere on a preview's picture (its centre and its four corners, a
// pixel or two in) adds exactly that object file to the level, under the
// name its kind gives new objects.
TEST_F(Screen_EditorObjectSelectGLTest, ATapAnywhereOnAPictureAddsThatObjectNamedByItsKind)
{
    ScreensTest::screenMakers()[8] = [] { return new Screen_Editor(); };
    Torvane::PropertyList keys;
    keys.setValueForKey("Level", Torvane::Property("/Levels/links.png"));
    Torvane::ScreenManager::pushScreen(8, keys);
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::ScreenManager::update(0.0f);
    auto* editor = dynamic_cast<Screen_Editor*>(Torvane::ScreenManager::getScreenWithName(8));
    ASSERT_NE(editor, nullptr);

    // This palette is not on the stack, so it stays usable for one tap after another, although a
    // pick normally closes it. The picks still reach the editor, which is on the stack.
    Screen_EditorObjectSelect& p = openPalette();
    p.messageRx(listing(shippedObjectFiles()));
    // Guards against a run that passes because hardly any files were listed and the loop below had
    // little to do.
    ASSERT_GE(p.mPreviews.size(), 30u);
    const struct {
        const char* type;
        const char* name;
    } kinds[] = {
        {"spout", "Spout"}, {"star", "Ducky"}, {"bomb", "Bomb"}, {"switch", "Switch"},
        {"collectible", "Collectible"}, {"fluidconverter", "FluidConverter"}, {"yswitch", "YSwitch"},
        {"floater", "Floater"}, {"waterballoon", "WaterBalloon"}, {"algaehider", "AlgaeHider"}, {"fan", "Fan"},
        {"mysterycave", "MysteryCave"},
    };
    const int width = gl().width();
    const int height = gl().height();
    std::set<std::string> tapped;
    for (const auto& entry : p.mPreviews) {
        const std::string& path = entry.first;
        SCOPED_TRACE(path);
        // The view brought over the preview, as scrolling would.
        p.mCameraPos = entry.second->mAABB.getCenter();
        const PixelBox picture = pictureOf(p, entry.second, width, height);
        // A preview without ink gives no place to tap and is skipped; the count after the loop
        // allows two of these at most.
        if (picture.empty())
            continue;
        tapped.insert(path);
        // A picture touching the border might be cut off, and its corners would then not be those
        // of the whole object.
        ASSERT_TRUE(picture.left > 0 && picture.top > 0 && picture.right < width - 1 && picture.bottom < height - 1)
            << "the picture lies inside the view";

        std::string type;
        if (const Torvane::Property* value = entry.second->mProperties.getValueForKey("Type"))
            type = value->asString();
        // The kinds are compared in lower case, so the spelling in the file does not matter.
        // Taking unsigned char keeps tolower defined for bytes above 127.
        std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string base = "Object";
        for (const auto& kind : kinds)
            if (type == kind.type)
                base = kind.name;

        // Moves the corner taps up to two pixels inwards, less for a tiny picture so that opposite
        // taps do not cross: a span of 3 gives 3 / 2 = 1.
        const int inset = std::min(2, std::min(picture.right - picture.left, picture.bottom - picture.top) / 2);
        // The half pixel aims at the middle of a pixel. With inked columns 100 to 109 the centre
        // tap lands on 105, halfway across the ten columns.
        const Vector2 taps[] = {
            {(picture.left + picture.right) * 0.5f + 0.5f, (picture.top + picture.bottom) * 0.5f + 0.5f},
            {picture.left + inset + 0.5f, picture.top + inset + 0.5f},
            {picture.right - inset + 0.5f, picture.top + inset + 0.5f},
            {picture.left + inset + 0.5f, picture.bottom - inset + 0.5f},
            {picture.right - inset + 0.5f, picture.bottom - inset + 0.5f},
        };
        for (const Vector2& tap : taps) {
            const size_t before = editor->mObjects.size();
            // A finger down and up again, as the host hands a click on.
            p.touchDown(0, tap);
            p.update(1.0f / 60.0f, true);
            p.touchUp(0, tap);
            p.update(1.0f / 60.0f, true);
            // Reports the miss and goes on with the next tap; without the continue, back() would
            // be an object from an earlier tap and add misleading failures.
            if (editor->mObjects.size() != before + 1) {
                ADD_FAILURE() << "a tap at " << tap.x << " " << tap.y << " added " << editor->mObjects.size() - before;
                continue;
            }
            const Screen_Editor::ObjectData& added = editor->mObjects.back();
            EXPECT_EQ(added.file, path);
            const std::string name = added.object->getName();
            EXPECT_EQ(name.substr(0, base.size()), base) << name;
            // At least one digit and nothing else must follow the base: "Spout12" passes, while
            // "Spout" and "SpoutX1" do not.
            EXPECT_TRUE(name.size() > base.size() &&
                        std::all_of(name.begin() + static_cast<long>(base.size()), name.end(),
                                    [](unsigned char c) { return std::isdigit(c); }))
                << name;
        }
    }
    EXPECT_GE(tapped.size(), p.mPreviews.size() - 2) << "nearly every preview draws a picture";
    for (const char* path : {"/Objects/bomb.hs", "/Objects/basic_drain.hs", "/Objects/pipe_spout.hs"})
        EXPECT_EQ(tapped.count(path), 1u) << path;
}

} // namespace
