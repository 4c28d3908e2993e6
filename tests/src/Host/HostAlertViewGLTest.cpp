/*
 * Draws alerts of HostAlertView into a GL context and judges the result by reading pixels back, by
 * the rectangles of layout() and by the sizes of fittedTexts(). An alert arrives either through a
 * HostAlertRequest passed to showAlert() or through PlayerDatabaseOpener, which raises its own;
 * draw() follows, then the checks. Where pixels are read, the frame is first cleared to flat
 * green, so that panel, ink and dimmed frame differ in colour. Current language, script and fonts
 * are shared state outside the view, so the tests that depend on them set them up before drawing.
 */
#include "Host/HostAlertView.h"

#include "support/ScreenGLFixture.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/ScreenCapture.h"
#include "Host/StorageFaultAlert.h"
#include "PlayerData/PlayerDatabaseOpener.h"
#include "Text/TextManager.h"
#include "Utilities/MainThreadQueue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using Rururuvo::HostAlertRequest;
using Rururuvo::HostAlertView;

class HostAlertViewGLTest : public ShippedContent::ScreenGLTest {};

// Sum of the three channels: with 8-bit channels black gives 0 and white 765. A limit of 600 thus
// asks for an average of 200 a channel, which tells light panel or label pixels from dark ink and
// from the buttons' blue.
int brightness(const TestSupport::Pixel& p)
{
    return p.r + p.g + p.b;
}

TEST_F(HostAlertViewGLTest, DrawsOverTheFrameWithItsTextsAndButtons)
{
    HostAlertView view;
    HostAlertRequest request;
    request.title = "Download";
    request.message = "New content is ready. The download is about 1.0 MB.";
    request.buttons = {"Cancel", "Download"};
    request.digitField = true;
    // The alert has to be showing before digits are typed, as they go to the current alert's
    // field.
    view.showAlert(request);
    for (char c : std::string("42"))
        view.typeDigit(c);

    // A bright green frame stands for the game's last picture.
    glClearColor(0.0f, 0.8f, 0.0f, 1.0f);
    // The clear must come before draw(), which paints over what the frame already holds. A green
    // of 0.8 reads back as about 204.
    glClear(GL_COLOR_BUFFER_BIT);
    view.draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(gl().savePNG("host_alert.png"));

    // The frame shows through, dimmed.
    const TestSupport::Pixel corner = gl().pixel(2, 2);
    // Both bounds matter: above 40 the frame still shows through, below 160 it is clearly darker
    // than the 204 it was cleared to. The red and blue limit rules out a grey or white veil.
    EXPECT_GT(corner.g, 40);
    EXPECT_LT(corner.g, 160);
    EXPECT_LT(corner.r + corner.b, 20);

    const HostAlertView::Layout parts = view.layout();
    // Samples a rectangle at a fraction of its width and height. The fractions used below stay
    // close to an edge, so that the sample meets the plain fill and not a text. For a panel 280
    // wide at x 20, 0.02 gives x 25.
    const auto inside = [this](const Torvane::Rect& r, float fx, float fy) {
        return gl().pixel(static_cast<int>(r.position.x + r.size.x * fx), static_cast<int>(r.position.y + r.size.y * fy));
    };
    // The panel's edge is light, the buttons are blue, the field white.
    const TestSupport::Pixel panel = inside(parts.panel, 0.02f, 0.5f);
    EXPECT_GT(brightness(panel), 600);
    const TestSupport::Pixel button = inside(parts.buttons[0], 0.05f, 0.1f);
    // Compares blue with red instead of asking for an exact colour, so a change of shade or a
    // gradient does not fail the test.
    EXPECT_GT(button.b, button.r + 80);
    EXPECT_GT(brightness(inside(parts.digitField, 0.05f, 0.5f)), 700);

    // Texts: dark pixels in the title's band, light ones on each button.
    const auto countInBand = [this](int top, int bottom, int left, int right, auto&& test) {
        // Counts the pixels that pass the test in a half-open band: bottom and right are not
        // included, so 16 to 38 covers 22 rows.
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += test(gl().pixel(x, y)) ? 1 : 0;
        return count;
    };
    const int panelTop = static_cast<int>(parts.panel.position.y);
    const int panelLeft = static_cast<int>(parts.panel.position.x);
    const int panelRight = panelLeft + static_cast<int>(parts.panel.size.x);
    // A count above 20 asks for real strokes, where one stray dark pixel would not do.
    EXPECT_GT(countInBand(panelTop + 16, panelTop + 38, panelLeft, panelRight,
                          [](const TestSupport::Pixel& p) { return brightness(p) < 200; }),
              20);
    for (const Torvane::Rect& b : parts.buttons) {
        const int top = static_cast<int>(b.position.y);
        const int left = static_cast<int>(b.position.x);
        EXPECT_GT(countInBand(top + 8, top + 32, left, left + static_cast<int>(b.size.x),
                              [](const TestSupport::Pixel& p) { return brightness(p) > 600; }),
                  10);
    }
}

// A title or a label longer than its place shrinks to fit: drawn with and
// without its texts, the alert differs only inside the panel's inner width
// and inside each button.
TEST_F(HostAlertViewGLTest, LongTitlesAndLabelsStayInsideTheirPlace)
{
    HostAlertView view;
    HostAlertRequest request;
    // There is no message here, so any dark pixel on the panel away from the buttons must belong
    // to the heading. The pixel sorting below relies on that.
    request.title = "Download sharper pictures for every level of the game now?";
    request.buttons = {"Not now, maybe some other day", "Download everything"};
    view.showAlert(request);
    glClearColor(0.0f, 0.8f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    view.draw();
    const HostAlertView::Layout parts = view.layout();
    ASSERT_EQ(parts.buttons.size(), 2u);
    const Torvane::Rect& panel = parts.panel;
    const Torvane::Rect& title = parts.title;
    // By the pixel's centre, as the quads are drawn.
    const auto within = [](const Torvane::Rect& r, int x, int y, float by) {
        // A pixel belongs to a rectangle when its centre does: pixel 10 has its centre at 10.5, so
        // a rectangle starting at 10.6 leaves it out. A positive margin grows the rectangle on all
        // four sides.
        const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
        return cx >= r.position.x - by && cx < r.position.x + r.size.x + by && cy >= r.position.y - by &&
               cy < r.position.y + r.size.y + by;
    };
    // The heading's dark ink on the panel stays in its place, the buttons'
    // light ink on the buttons; beyond the panel only the dimmed frame shows.
    const TestSupport::Pixel dimmed = gl().pixel(0, 0);
    int heading = 0;
    int labels = 0;
    int outside = 0;
    for (int y = 0; y < gl().height(); ++y)
        for (int x = 0; x < gl().width(); ++x) {
            const TestSupport::Pixel p = gl().pixel(x, y);
            if (!within(panel, x, y, 0.0f)) {
                // An exact match is needed here: any ink or fill that spills over the panel's edge
                // changes the colour and counts as outside.
                outside += p.r == dimmed.r && p.g == dimmed.g && p.b == dimmed.b ? 0 : 1;
                continue;
            }
            bool onButton = false;
            // The margin of one pixel gives a button's blended edge to the button. Without it,
            // blue just past the border would be taken for heading ink in the wrong place.
            for (const Torvane::Rect& b : parts.buttons)
                onButton = onButton || within(b, x, y, 1.0f);
            if (onButton) {
                labels += brightness(p) > 600 ? 1 : 0;
                continue;
            }
            // Light pixels are the bare panel. Whatever is darker counts as ink and has to pass
            // the placement check.
            if (brightness(p) > 600)
                continue;
            // The ink must lie in the title's rectangle and also keep 16 pixels from the panel's
            // left and right edges, so a title rectangle that is itself too wide would not hide an
            // overrun.
            const bool placed = within(title, x, y, 0.0f) && x >= panel.position.x + 16.0f &&
                                x <= panel.position.x + panel.size.x - 16.0f;
            heading += placed ? 1 : 0;
            outside += placed ? 0 : 1;
        }
    // Without these two minimums, an alert that drew no text at all would pass, since nothing
    // would lie outside.
    EXPECT_GT(heading, 200) << "the heading was drawn";
    EXPECT_GT(labels, 100) << "the labels were drawn";
    EXPECT_EQ(outside, 0);
}

// The player database locked by another program at start: the alert comes
// before the boot has loaded the game's fonts, and still shows its heading
// and its words, in the player's language.
TEST_F(HostAlertViewGLTest, TheLockedDatabaseAlertBeforeTheFontsLoadShowsItsTexts)
{
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/rururuvo-locked-alert-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string copy = std::string(folder) + "/tillow-Lite.db";
    // Another program made the copy and keeps it locked.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(copy.c_str(), &holder), SQLITE_OK);
    // BEGIN EXCLUSIVE takes the lock at once, without waiting for a first write, and the
    // transaction is left open. The holder must therefore stay connected until the last case has
    // run.
    ASSERT_EQ(sqlite3_exec(holder,
                           "CREATE TABLE Settings (Name TEXT, Value TEXT); "
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    Torvane::TextManager::reset();
    Torvane::TextManager::loadScriptFromTSV(
        "/Script/VL.txt", {Torvane::LANGUAGE_ENGLISH_NTSC, Torvane::LANGUAGE_GERMAN, Torvane::LANGUAGE_JAPANESE});

    struct Case {
        Torvane::Language language;
        const char* heading;
        // The face expected behind the font name "normal" once the view has drawn. English and
        // German share one, while Japanese needs another, so a font kept from an earlier case
        // would show up here.
        const char* face;
        const char* picture;
    };
    const Case cases[] = {
        {Torvane::LANGUAGE_ENGLISH_NTSC, "Saved game in use", "Bleeker", "host_alert_locked_en.png"},
        {Torvane::LANGUAGE_GERMAN, "Spielstand belegt", "Bleeker", "host_alert_locked_de.png"},
        {Torvane::LANGUAGE_JAPANESE, "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\xE4\xBD\xBF\xE7\x94\xA8\xE4\xB8\xAD",
         "DFHSGothic Std W7", "host_alert_locked_ja.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        Torvane::TextManager::mCurrentLanguage = c.language;
        // Each case starts with no fonts, as early in the boot, so the view has to get its own
        // font for the language set just above.
        Torvane::FontManager::getInstancePtr()->removeAllFonts();
        HostAlertView view;
        // Declared after the view, so it is destroyed first and its presenter pointer stays valid
        // for its whole life.
        Rururuvo::PlayerDatabaseOpener opener;
        opener.setAlertPresenter(&view);
        EXPECT_FALSE(opener.open(copy, std::string(CONTENT_DIR) + "/Data/tillow-Lite.db"));
        ASSERT_TRUE(view.isAlertShowing());
        EXPECT_EQ(view.current()->title, c.heading);
        EXPECT_EQ(view.current()->message, Torvane::TextManager::getString("DATABASE_IN_USE_BODY"));
        // The comparison above would also hold if the lookup handed back the key itself, so the
        // key is ruled out as a text.
        EXPECT_NE(view.current()->message, "DATABASE_IN_USE_BODY");

        glClearColor(0.0f, 0.8f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        view.draw();
        EXPECT_TRUE(gl().savePNG(c.picture));
        Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getFaceName(), c.face);

        // Dark text on the light panel: in the heading's band and on every
        // line of the message below it.
        const Torvane::Rect panel = view.layout().panel;
        const int left = static_cast<int>(panel.position.x) + 16;
        const int right = static_cast<int>(panel.position.x + panel.size.x) - 16;
        const int top = static_cast<int>(panel.position.y);
        const int bottom = static_cast<int>(panel.position.y + panel.size.y);
        const auto darkIn = [&](int from, int to) {
            int count = 0;
            for (int y = from; y < to; ++y)
                for (int x = left; x < right; ++x)
                    count += brightness(gl().pixel(x, y)) < 300 ? 1 : 0;
            return count;
        };
        EXPECT_GT(darkIn(top + 16, top + 38), 40) << "the heading";
        // The heading's band ends 38 below the panel's top and the message starts 10 further down,
        // at 48.
        const int firstLine = top + 16 + 22 + 10;
        ASSERT_GT(bottom - 16 - firstLine, 2 * 18) << "the message takes lines of its own";
        // Steps through whole lines of 18 pixels above the bottom margin of 16. A panel 118 high
        // has lines at 48, 66 and 84, the last ending exactly at 102; each must hold ink, so a
        // message squeezed onto one line fails.
        for (int line = firstLine; line + 18 <= bottom - 16; line += 18)
            EXPECT_GT(darkIn(line, line + 18), 40) << "message line at " << line;
    }
    // Closing rolls the open transaction back and releases the lock, which the cases above needed.
    sqlite3_close(holder);
    Torvane::MainThreadQueue::drain();
    std::filesystem::remove_all(folder);
}

// Every alert's body is drawn at one size, whatever its language and length,
// and takes the lines it needs: a short body of a writing system without
// spaces is not shrunk onto one line.
TEST_F(HostAlertViewGLTest, EveryAlertBodyIsDrawnAtTheSameSize)
{
    const std::vector<Torvane::Language> languages = {
        Torvane::LANGUAGE_ENGLISH_NTSC, Torvane::LANGUAGE_GERMAN,         Torvane::LANGUAGE_JAPANESE,
        Torvane::LANGUAGE_KOREAN,       Torvane::LANGUAGE_CHINESE_SIMPLIFIED, Torvane::LANGUAGE_CHINESE_TRADITIONAL,
        Torvane::LANGUAGE_RUSSIAN};
    Torvane::TextManager::reset();
    Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", languages);
    for (const Torvane::Language language : languages) {
        Torvane::TextManager::mCurrentLanguage = language;
        Torvane::FontManager::getInstancePtr()->removeAllFonts();
        // Filled inside the loop because getString() answers for the language set just before.
        HostAlertRequest inUse;
        inUse.title = Torvane::TextManager::getString("DATABASE_IN_USE_HEADER");
        inUse.message = Torvane::TextManager::getString("DATABASE_IN_USE_BODY");
        const HostAlertRequest bodies[] = {
            inUse,
            Rururuvo::StorageFaultAlert::progressUnavailable(Rururuvo::StorageFault(Rururuvo::StorageFault::SF_FULL)),
        };
        for (const HostAlertRequest& request : bodies) {
            SCOPED_TRACE(request.message);
            HostAlertView view;
            view.showAlert(request);
            view.draw();
            const Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
            ASSERT_NE(font, nullptr);
            const HostAlertView::FittedText body = view.fittedTexts().message;
            // Fonts differ in line height, so the product is compared and not the scale: a line
            // height of 36 needs a scale of 0.5, one of 24 needs 0.75.
            EXPECT_NEAR(body.scale * font->getLineHeight(), 18.0f, 0.5f) << "the body is drawn at another size";
            EXPECT_NE(body.text.find('\n'), std::string::npos) << "a body wider than the panel is not wrapped";
        }
    }
    // The language is static and outlives this test, so it is set back to English.
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
}

} // namespace
