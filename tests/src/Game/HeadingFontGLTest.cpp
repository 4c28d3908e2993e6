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
#include "Utilities/UTF8Helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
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

// Where the text's line starts: marks stand above the line's top.
const Vector2 kOrigin(8.0f, 24.0f);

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
        return pieces(area, [this](int x, int y) { return fill(x, y); });
    }

    template <typename Keep>
    std::vector<Rect> pieces(const Rect& area, Keep keep) const
    {
        std::map<std::pair<int, int>, int> labels;
        const int count = label(area, keep, labels);
        std::vector<Rect> boxes(static_cast<size_t>(count), Rect{area.right, area.bottom, area.left, area.top});
        for (const auto& [at, piece] : labels) {
            Rect& box = boxes[static_cast<size_t>(piece - 1)];
            box.left = std::min(box.left, at.first);
            box.right = std::max(box.right, at.first);
            box.top = std::min(box.top, at.second);
            box.bottom = std::max(box.bottom, at.second);
        }
        boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                                   [&](const Rect& r) {
                                       return r.left == area.left || r.right == area.right || r.top == area.top ||
                                              r.bottom == area.bottom;
                                   }),
                    boxes.end());
        std::sort(boxes.begin(), boxes.end(), [](const Rect& a, const Rect& b) { return a.top < b.top; });
        return boxes;
    }

    // How many pieces (4-connected) of the pixels that fail `solid` inside
    // `area` the solid pixels enclose: the counters, where `area`'s edge is
    // outside every glyph.
    template <typename Solid>
    int enclosed(const Rect& area, Solid solid) const
    {
        std::set<std::pair<int, int>> reached;
        std::vector<std::pair<int, int>> pending;
        auto visit = [&](int x, int y) {
            if (x >= area.left && x <= area.right && y >= area.top && y <= area.bottom && !solid(x, y) &&
                reached.insert({x, y}).second)
                pending.push_back({x, y});
        };
        auto spread = [&] {
            while (!pending.empty()) {
                const auto [x, y] = pending.back();
                pending.pop_back();
                visit(x + 1, y);
                visit(x - 1, y);
                visit(x, y + 1);
                visit(x, y - 1);
            }
        };
        for (int x = area.left; x <= area.right; ++x) {
            visit(x, area.top);
            visit(x, area.bottom);
        }
        for (int y = area.top; y <= area.bottom; ++y) {
            visit(area.left, y);
            visit(area.right, y);
        }
        spread();
        int count = 0;
        for (int y = area.top; y <= area.bottom; ++y) {
            for (int x = area.left; x <= area.right; ++x) {
                if (solid(x, y) || reached.count({x, y}))
                    continue;
                ++count;
                visit(x, y);
                spread();
            }
        }
        return count;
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

    // The counters and marks of a letter as the plain face draws it at its
    // own size, where neither rim nor filtering narrows a gap.
    struct Shape {
        int counters = 0;
        int marks = 0;
    };
    static Shape plainShape(const Picture& picture, const Rect& box)
    {
        auto solid = [&](int x, int y) { return picture.blue(x, y) >= kFill; };
        Shape shape;
        shape.counters = picture.enclosed(box, solid);
        const std::vector<Rect> pieces = marksOf(picture.pieces(box, solid));
        shape.marks = std::max(0, static_cast<int>(pieces.size()) - 1);
        return shape;
    }

    // The pieces that stand wholly above or below the largest one (the
    // letter), the letter last.
    static std::vector<Rect> marksOf(std::vector<Rect> pieces)
    {
        if (pieces.empty())
            return pieces;
        auto area = [](const Rect& r) { return (r.right - r.left + 1) * (r.bottom - r.top + 1); };
        const auto body = std::max_element(pieces.begin(), pieces.end(),
                                           [&](const Rect& a, const Rect& b) { return area(a) < area(b); });
        const Rect letter = *body;
        pieces.erase(body);
        pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                    [&](const Rect& r) { return r.bottom >= letter.top && r.top <= letter.bottom; }),
                     pieces.end());
        pieces.push_back(letter);
        return pieces;
    }

    // The marks keep their ink apart from the letter's, with a row of
    // background between them all across the mark. (Small, the two dots of
    // an umlaut may blur into one piece of ink: that joins no mark to the
    // letter.)
    static std::string marksClear(const Picture& picture, const Rect& box)
    {
        const std::vector<Rect> pieces = marksOf(picture.pieces(box, [&](int x, int y) { return picture.ink(x, y); }));
        if (pieces.size() < 2)
            return "a mark is joined to the letter";
        const Rect& letter = pieces.back();
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            const Rect& mark = pieces[i];
            const int from = mark.bottom < letter.top ? mark.bottom + 1 : letter.bottom + 1;
            const int to = mark.bottom < letter.top ? letter.top - 1 : mark.top - 1;
            bool parted = false;
            for (int y = from; y <= to && !parted; ++y) {
                parted = true;
                for (int x = mark.left; x <= mark.right && parted; ++x)
                    parted = !picture.ink(x, y);
            }
            if (!parted)
                return "no background row between a mark and the letter";
        }
        return "";
    }

    TestSupport::QuietLogger mQuiet;
    Vector2 mSavedScreen;
};

// Capitals that carry a mark: Latin-1, Latin Extended-A (upper case of each
// pair) and, with `cyrillic`, Cyrillic.
std::vector<unsigned> capitalsWithMarks(bool cyrillic)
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
    if (cyrillic) {
        for (unsigned code : {0x400u, 0x401u, 0x403u, 0x407u, 0x40Cu, 0x40Du, 0x40Eu, 0x419u})
            codes.push_back(code);
    }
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
        for (char letter : {'i', 'j'}) {
            unsigned index = static_cast<unsigned>(letter - 'a');
            ASSERT_EQ(font->getGlyph(index, alphabet)->code, static_cast<unsigned>(letter))
                << font->getFaceName() << " lacks \"" << letter << "\"";
        }
        for (float scale : headingScales(*font)) {
            for (const Vector2& phase : kPhases) {
                std::vector<Rect> boxes;
                const Picture picture = draw(font, alphabet, kOrigin + phase, scale, boxes);
                for (char letter : {'i', 'j'}) {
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
    for (Torvane::Language language : {Torvane::LANGUAGE_ENGLISH_NTSC, Torvane::LANGUAGE_RUSSIAN}) {
        BitmapFont* font = headingFont(language);
        ASSERT_NE(font, nullptr);
        for (unsigned code : capitalsWithMarks(language == Torvane::LANGUAGE_RUSSIAN)) {
            const std::string text = utf8(code);
            unsigned index = 0;
            if (font->getGlyph(index, text)->code != code) {
                ADD_FAILURE() << font->getFaceName() << " lacks U+" << std::hex << code;
                continue;
            }
            for (float scale : headingScales(*font)) {
                for (const Vector2& phase : kPhases) {
                    std::vector<Rect> boxes;
                    const Picture picture = draw(font, text, kOrigin + phase, scale, boxes);
                    const std::string fault = marksApart(picture, boxes[0]);
                    EXPECT_EQ(fault, "") << font->getFaceName() << " U+" << std::hex << code << std::dec << " at "
                                         << scale << " pixels a font pixel, phase " << phase.x << "\n"
                                         << picture.dump(boxes[0]);
                }
            }
        }
    }
}

// The letters every Latin heading face is held to, on top of those its
// languages write.
const char* const kCounterLetters = "abdegopqABDOPQ\u00E0\u00E9\u00E8\u00EA\u00F6\u00C0\u00D6";
const char* const kMarkLetters = "\u00E0\u00E9\u00E8\u00EA\u00F6\u00FC\u00C0\u00C9\u00C8\u00CA\u00D6\u00DC";

std::set<unsigned> codesOf(const std::string& text)
{
    std::set<unsigned> codes;
    for (size_t at = 0; at < text.size();) {
        const Torvane::UTF8Helper::Character character = Torvane::UTF8Helper::readCharacter(text, at);
        codes.insert(character.code);
        at += character.length;
    }
    return codes;
}

// Letters of the alphabets (Latin, Greek, Cyrillic), whose counters and
// marks are checked, and of the CJK scripts, which a face must hold too.
bool isAlphabetLetter(unsigned code)
{
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
           (code >= 0xC0 && code <= 0x24F && code != 0xD7 && code != 0xF7) || (code >= 0x370 && code <= 0x52F);
}
bool isLetter(unsigned code)
{
    return isAlphabetLetter(code) || (code >= 0x1100 && code <= 0x11FF) || (code >= 0x3041 && code <= 0x30FF) ||
           (code >= 0x3131 && code <= 0x318E) || (code >= 0x3400 && code <= 0x9FFF) ||
           (code >= 0xAC00 && code <= 0xD7A3);
}

// Each heading face and the languages drawn with it.
struct FaceLanguages {
    Torvane::Language face;
    std::vector<Torvane::Language> languages;
};
const FaceLanguages kFaces[] = {
    {Torvane::LANGUAGE_ENGLISH_NTSC,
     {Torvane::LANGUAGE_ENGLISH_NTSC, Torvane::LANGUAGE_FRENCH_NTSC, Torvane::LANGUAGE_ITALIAN,
      Torvane::LANGUAGE_GERMAN, Torvane::LANGUAGE_DUTCH, Torvane::LANGUAGE_SPANISH_NTSC}},
    {Torvane::LANGUAGE_RUSSIAN, {Torvane::LANGUAGE_RUSSIAN}},
    {Torvane::LANGUAGE_JAPANESE, {Torvane::LANGUAGE_JAPANESE}},
    {Torvane::LANGUAGE_KOREAN, {Torvane::LANGUAGE_KOREAN}},
    {Torvane::LANGUAGE_CHINESE_SIMPLIFIED, {Torvane::LANGUAGE_CHINESE_SIMPLIFIED}},
    {Torvane::LANGUAGE_CHINESE_TRADITIONAL, {Torvane::LANGUAGE_CHINESE_TRADITIONAL}},
};

// A rim that fills the eye of an "e" makes a blob of it, and one that reaches
// from letter to accent joins them: every counter and every mark of a letter
// the face's languages write (their headings among all their texts) keeps
// background at every size headings are drawn. A letter the face lacks would
// be drawn as "?". (A rim that closes the mouth of a "c" encloses background
// too, but no letter with a counter has a mouth that narrow.)
TEST_F(HeadingFontGLTest, CountersAndMarksKeepBackgroundAtEveryHeadingSize)
{
    std::vector<Torvane::Language> all;
    for (const FaceLanguages& face : kFaces)
        all.insert(all.end(), face.languages.begin(), face.languages.end());
    Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", all);
    const std::set<unsigned> counterLetters = codesOf(kCounterLetters);
    const std::set<unsigned> markLetters = codesOf(kMarkLetters);

    for (const FaceLanguages& face : kFaces) {
        std::set<unsigned> letters = counterLetters;
        letters.insert(markLetters.begin(), markLetters.end());
        for (Torvane::Language language : face.languages) {
            ASSERT_FALSE(Torvane::TextManager::mDictionary[language].empty()) << language;
            for (const auto& entry : Torvane::TextManager::mDictionary[language]) {
                for (unsigned code : codesOf(entry.second))
                    if (isLetter(code))
                        letters.insert(code);
            }
        }
        BitmapFont* font = headingFont(face.face);
        BitmapFont* plain = Torvane::FontManager::getInstancePtr()->getFont("normal");
        ASSERT_NE(font, nullptr);
        ASSERT_NE(plain, nullptr);
        const std::vector<float> scales = headingScales(*font);
        const float largest = *std::max_element(scales.begin(), scales.end());

        // Letters apart by a space, as many to a picture as fit.
        std::vector<std::string> lines(1);
        for (unsigned code : letters) {
            unsigned index = 0;
            const std::string letter = utf8(code);
            if (font->getGlyph(index, letter)->code != code) {
                ADD_FAILURE() << font->getFaceName() << " lacks U+" << std::hex << code;
                continue;
            }
            if (!isAlphabetLetter(code))
                continue;
            const std::string longer = lines.back().empty() ? letter : lines.back() + " " + letter;
            if (font->measureString(longer, largest).x > static_cast<float>(targetWidth()) - 2.0f * kOrigin.x)
                lines.push_back(letter);
            else
                lines.back() = longer;
        }

        for (const std::string& line : lines) {
            std::vector<Rect> plainBoxes;
            const Picture plainPicture = draw(plain, line, kOrigin, 1.0f, plainBoxes);
            std::vector<std::pair<unsigned, Shape>> shapes;
            size_t box = 0;
            for (size_t at = 0; at < line.size(); ++box) {
                const Torvane::UTF8Helper::Character character = Torvane::UTF8Helper::readCharacter(line, at);
                at += character.length;
                if (character.code == ' ')
                    continue;
                const Shape shape = plainShape(plainPicture, plainBoxes[box]);
                if (counterLetters.count(character.code)) {
                    EXPECT_GE(shape.counters, 1) << "U+" << std::hex << character.code << " has no counter";
                }
                if (markLetters.count(character.code)) {
                    EXPECT_GE(shape.marks, 1) << "U+" << std::hex << character.code << " has no mark";
                }
                shapes.push_back({character.code, shape});
            }
            for (float scale : scales) {
                for (const Vector2& phase : kPhases) {
                    std::vector<Rect> boxes;
                    const Picture picture = draw(font, line, kOrigin + phase, scale, boxes);
                    for (size_t i = 0; i < shapes.size(); ++i) {
                        const auto& [code, shape] = shapes[i];
                        const Rect& glyph = boxes[2 * i];
                        std::string fault;
                        if (picture.enclosed(glyph, [&](int x, int y) { return picture.ink(x, y); }) <
                            shape.counters)
                            fault = "a counter is filled";
                        else if (shape.marks > 0)
                            fault = marksClear(picture, glyph);
                        EXPECT_EQ(fault, "") << font->getFaceName() << " U+" << std::hex << code << std::dec
                                             << " at " << scale << " pixels a font pixel, phase " << phase.x
                                             << "\n"
                                             << picture.dump(glyph);
                    }
                }
            }
        }
    }
}

} // namespace
