#include "Torvane/Graphics/FontTestSupport.h"
#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"
#include "support/ShippedContentFixture.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Torvane::BitmapFont;
using Torvane::Vector2;

// The default window shows the 320 x 480 design at two pixels a point.
constexpr float kPixelsPerPoint = 2.0f;

// Heights (points) of the labels that show headings in the outlined font; a
// label fits its text to its height, so each is one size a heading is drawn.
const float kHeadingHeights[] = {
    48.0f, // puppet-show caption (a tenth of the screen)
    40.0f, // pack name on the pack chooser, pause-overlay title
    38.4f, // level title card (0.08 of the screen)
    36.0f, // pack title on the level chooser
    32.0f, // challenges heading
    30.4f, // hub title, inside its padding
    28.0f, // star counts
};
// Text drawn at a fixed scale: the loading transition and the pack slide's
// captions, and the pack names on the pack chooser, which all take the scale
// of the longest name (a third in German).
const float kCaptionScales[] = {0.5f, 0.6f, 0.33f};

// Headings are drawn anywhere on the screen, so at any fraction of a pixel.
const Vector2 kPhases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {0.25f, 0.75f}};

// Red shows the white fill of a glyph, blue any of its ink (the outline is
// the text colour, blue here, over black). A pixel with no more than
// kBackground of blue is background; marks count as joined to a letter only
// through pixels of more than kJoin.
constexpr int kFill = 128;
constexpr int kBackground = 8;
constexpr int kJoin = 26;

struct Rect {
    int left, top, right, bottom; // inclusive
};

// One drawn frame, read back.
class Picture {
public:
    Picture(std::vector<uint8_t> rgba, int width, int height)
        : mRGBA(std::move(rgba)), mWidth(width), mHeight(height)
    {
    }
    int red(int x, int y) const { return mRGBA[(static_cast<size_t>(y) * mWidth + x) * 4]; }
    int blue(int x, int y) const { return mRGBA[(static_cast<size_t>(y) * mWidth + x) * 4 + 2]; }
    bool fill(int x, int y) const { return red(x, y) >= kFill; }
    bool ink(int x, int y, int above = kBackground) const { return blue(x, y) > above; }

    // 8-connected pieces of the pixels that pass `keep` inside `area`: one
    // number per pixel, 0 where `keep` fails; returns the count.
    template <typename Keep>
    int label(const Rect& area, Keep keep, std::map<std::pair<int, int>, int>& labels) const
    {
        int count = 0;
        for (int y = area.top; y <= area.bottom; ++y) {
            for (int x = area.left; x <= area.right; ++x) {
                if (!keep(x, y) || labels.count({x, y}))
                    continue;
                ++count;
                std::vector<std::pair<int, int>> pending{{x, y}};
                labels[{x, y}] = count;
                while (!pending.empty()) {
                    const auto [px, py] = pending.back();
                    pending.pop_back();
                    for (int ny = std::max(py - 1, area.top); ny <= std::min(py + 1, area.bottom); ++ny) {
                        for (int nx = std::max(px - 1, area.left); nx <= std::min(px + 1, area.right); ++nx) {
                            if (keep(nx, ny) && !labels.count({nx, ny})) {
                                labels[{nx, ny}] = count;
                                pending.push_back({nx, ny});
                            }
                        }
                    }
                }
            }
        }
        return count;
    }

    // The pieces of a glyph's fill, each as its bounding box, top first.
    // Pieces that reach the edge of `area` belong to a neighbouring letter
    // (a glyph's box includes its outline, so its own fill never does).
    std::vector<Rect> fillPieces(const Rect& area) const
    {
        std::map<std::pair<int, int>, int> labels;
        const int count = label(area, [this](int x, int y) { return fill(x, y); }, labels);
        std::vector<Rect> pieces(static_cast<size_t>(count), Rect{area.right, area.bottom, area.left, area.top});
        for (const auto& [at, piece] : labels) {
            Rect& box = pieces[static_cast<size_t>(piece - 1)];
            box.left = std::min(box.left, at.first);
            box.right = std::max(box.right, at.first);
            box.top = std::min(box.top, at.second);
            box.bottom = std::max(box.bottom, at.second);
        }
        pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                    [&](const Rect& r) {
                                        return r.left == area.left || r.right == area.right ||
                                               r.top == area.top || r.bottom == area.bottom;
                                    }),
                     pieces.end());
        std::sort(pieces.begin(), pieces.end(), [](const Rect& a, const Rect& b) { return a.top < b.top; });
        return pieces;
    }

    std::string dump(const Rect& area) const
    {
        std::ostringstream out;
        for (int y = area.top; y <= area.bottom; ++y) {
            for (int x = area.left; x <= area.right; ++x)
                out << (fill(x, y) ? '#' : ink(x, y) ? 'o' : '.');
            out << '\n';
        }
        return out.str();
    }

private:
    std::vector<uint8_t> mRGBA;
    int mWidth, mHeight;
};

class HeadingFontGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 1600; }
    int targetHeight() const override { return 160; }

    void SetUp() override
    {
        GLTest::SetUp();
        mSavedScreen = Torvane::ScreenCoord::sScreenSize;
        ShippedContent::load();
        useScreenProjection();
    }

    void TearDown() override
    {
        ShippedContent::unload();
        Torvane::ScreenCoord::sScreenSize = mSavedScreen;
        TestSupport::restoreDefaultGLState();
    }

    static BitmapFont* headingFont(Torvane::Language language)
    {
        Torvane::TextManager::mCurrentLanguage = language;
        Rururuvo::GameSettings::reloadGameFonts();
        return Torvane::FontManager::getInstancePtr()->getFont("outlined");
    }

    // Every scale (screen pixels per font pixel) a heading of this font is drawn at.
    static std::vector<float> headingScales(const BitmapFont& font)
    {
        std::vector<float> scales;
        for (float height : kHeadingHeights)
            scales.push_back(std::min(1.0f, height / font.getLineHeight()) * kPixelsPerPoint);
        for (float caption : kCaptionScales)
            scales.push_back(caption * kPixelsPerPoint);
        return scales;
    }

    // Draws `text` from `origin` (top left) and returns the picture and the
    // drawn rectangle of each character, as the batch places them.
    Picture draw(BitmapFont* font, const std::string& text, Vector2 origin, float scale, std::vector<Rect>& boxes)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Torvane::SpriteBatch batch;
        batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        batch.drawString(font, text, origin, 0.0f, scale, Torvane::Color(0, 0, 255, 255),
                         Torvane::SpriteBatch::JUSTIFY_LEFT);
        batch.flush();
        Vector2 pen = origin;
        for (unsigned index = 0; index < text.size(); ++index) {
            const BitmapFont::GlyphInfo* glyph = font->getGlyph(index, text);
            const Vector2 corner = pen + glyph->offset * scale;
            const Vector2 far = corner + glyph->size * scale;
            boxes.push_back({std::max(0, static_cast<int>(corner.x) - 1), std::max(0, static_cast<int>(corner.y) - 1),
                             std::min(targetWidth() - 1, static_cast<int>(far.x) + 1),
                             std::min(targetHeight() - 1, static_cast<int>(far.y) + 1)});
            pen.x += glyph->advance * scale;
        }
        return Picture(gl().readAll(), targetWidth(), targetHeight());
    }

    // The dot of an "i" or a "j": some row between it and the stem is
    // background all across the dot.
    static std::string dotApart(const Picture& picture, const Rect& box)
    {
        const std::vector<Rect> pieces = picture.fillPieces(box);
        if (pieces.size() < 2)
            return "the fill of dot and stem is one piece";
        const Rect& dot = pieces[0];
        const Rect& stem = pieces[1];
        for (int y = dot.bottom + 1; y < stem.top; ++y) {
            bool clear = true;
            for (int x = dot.left; x <= dot.right && clear; ++x)
                clear = !picture.ink(x, y);
            if (clear)
                return "";
        }
        return "no background row between dot and stem";
    }

    // A capital's mark (accent, dots, ring) that the face draws apart from the
    // letter stays apart: no ink joins a piece of the fill to the largest one.
    // (Below its baked size a slanted accent's corner comes within filtering
    // reach of the letter, leaving a faint tint, not a join.)
    static std::string marksApart(const Picture& picture, const Rect& box)
    {
        const std::vector<Rect> pieces = picture.fillPieces(box);
        if (pieces.size() < 2)
            return "";
        std::map<std::pair<int, int>, int> ink;
        picture.label(box, [&](int x, int y) { return picture.ink(x, y, kJoin); }, ink);
        auto area = [](const Rect& r) { return (r.right - r.left + 1) * (r.bottom - r.top + 1); };
        const Rect& body = *std::max_element(pieces.begin(), pieces.end(),
                                             [&](const Rect& a, const Rect& b) { return area(a) < area(b); });
        // Any fill pixel of a piece names the ink piece it lies in.
        auto inkOf = [&](const Rect& piece) {
            for (int y = piece.top; y <= piece.bottom; ++y)
                for (int x = piece.left; x <= piece.right; ++x)
                    if (picture.fill(x, y))
                        return ink[{x, y}];
            return 0;
        };
        for (const Rect& piece : pieces) {
            if (&piece != &body && inkOf(piece) == inkOf(body))
                return "a mark is joined to the letter";
        }
        return "";
    }

    TestSupport::QuietLogger mQuiet;
    Vector2 mSavedScreen;
};

// Capitals that carry a mark: Latin-1, Latin Extended-A (upper case of each
// pair) and Cyrillic.
std::vector<unsigned> capitalsWithMarks()
{
    std::vector<unsigned> codes;
    for (unsigned code = 0xC0; code <= 0xDD; ++code)
        if (code != 0xD7)
            codes.push_back(code);
    for (unsigned code = 0x100; code <= 0x17F; ++code) {
        const bool oddUpper = (code >= 0x139 && code <= 0x148) || (code >= 0x179 && code <= 0x17E);
        const bool unpaired = code == 0x138 || code == 0x149 || code == 0x17F;
        if (code == 0x178 || (!unpaired && (code % 2 == 1) == oddUpper))
            codes.push_back(code);
    }
    for (unsigned code : {0x400u, 0x401u, 0x403u, 0x407u, 0x40Cu, 0x40Du, 0x40Eu, 0x419u})
        codes.push_back(code);
    return codes;
}

std::string utf8(unsigned code)
{
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

const Torvane::Language kLanguages[] = {
    Torvane::LANGUAGE_ENGLISH_NTSC, Torvane::LANGUAGE_RUSSIAN,  Torvane::LANGUAGE_JAPANESE,
    Torvane::LANGUAGE_KOREAN,       Torvane::LANGUAGE_CHINESE_SIMPLIFIED, Torvane::LANGUAGE_CHINESE_TRADITIONAL,
};

// An outline that fills the narrow gap under the dot of an "i" joins dot and
// stem into one bar, and the "i" reads as an "l".
TEST_F(HeadingFontGLTest, TheDotOfIAndJStaysApartFromTheStemAtEveryHeadingSize)
{
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
    for (Torvane::Language language : kLanguages) {
        BitmapFont* font = headingFont(language);
        ASSERT_NE(font, nullptr);
        for (float scale : headingScales(*font)) {
            for (const Vector2& phase : kPhases) {
                std::vector<Rect> boxes;
                const Picture picture = draw(font, alphabet, Vector2(8.0f, 8.0f) + phase, scale, boxes);
                for (char letter : {'i', 'j'}) {
                    unsigned index = static_cast<unsigned>(letter - 'a');
                    if (font->getGlyph(index, alphabet)->code != static_cast<unsigned>(letter))
                        continue;
                    const Rect& box = boxes[static_cast<size_t>(letter - 'a')];
                    const std::string fault = dotApart(picture, box);
                    EXPECT_EQ(fault, "") << font->getFaceName() << " \"" << letter << "\" at " << scale
                                         << " pixels a font pixel, phase " << phase.x << "\n"
                                         << picture.dump(box);
                }
            }
        }
    }
}

// The languages whose headings write such capitals: English stands for every
// language of the Latin font. (The CJK fonts' Latin letters come from a
// smaller face whose accents sit a pixel above the letter; their texts have
// none.)
TEST_F(HeadingFontGLTest, MarksOfCapitalsStayApartFromTheLetterAtEveryHeadingSize)
{
    const std::vector<unsigned> capitals = capitalsWithMarks();
    for (Torvane::Language language : {Torvane::LANGUAGE_ENGLISH_NTSC, Torvane::LANGUAGE_RUSSIAN}) {
        BitmapFont* font = headingFont(language);
        ASSERT_NE(font, nullptr);
        int checked = 0;
        for (unsigned code : capitals) {
            const std::string text = utf8(code);
            unsigned index = 0;
            if (font->getGlyph(index, text)->code != code)
                continue;
            ++checked;
            for (float scale : headingScales(*font)) {
                for (const Vector2& phase : kPhases) {
                    std::vector<Rect> boxes;
                    const Picture picture = draw(font, text, Vector2(8.0f, 8.0f) + phase, scale, boxes);
                    const std::string fault = marksApart(picture, boxes[0]);
                    EXPECT_EQ(fault, "") << font->getFaceName() << " U+" << std::hex << code << std::dec << " at "
                                         << scale << " pixels a font pixel, phase " << phase.x << "\n"
                                         << picture.dump(boxes[0]);
                }
            }
        }
        EXPECT_GT(checked, 20) << font->getFaceName();
    }
}

} // namespace
