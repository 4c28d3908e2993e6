#pragma once

#include "support/PictureCheck.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Text/TextManager.h"
#include "Utilities/UTF8Helper.h"
#include "Widgets/LineBreaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace WordsOnScreen {

using Torvane::Vector2;

// What a widget draws its words into, in screen points.
struct Box {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Box grown(float by) const { return Box{left - by, top - by, right + by, bottom + by}; }
    bool contains(const Box& other) const
    {
        return other.left >= left && other.right <= right && other.top >= top && other.bottom <= bottom;
    }
    bool overlaps(const Box& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "(" << box.left << ", " << box.top << ") - (" << box.right << ", " << box.bottom << ")";
}

inline Box boxOf(Torvane::Widget& widget)
{
    widget._updateAABB();
    return Box{widget.mAABB.Min.x, widget.mAABB.Min.y, widget.mAABB.Max.x, widget.mAABB.Max.y};
}

// Room a text keeps between its ink and its frame, plate or button rim,
// less what float rounding of the layout takes.
inline constexpr float kInkMargin = 2.0f - 1e-3f;
// The smallest a text may show: a capital at least this tall. Below it the
// letters of the game's faces run together on a phone.
inline constexpr float kSmallestCapHeight = 7.0f;

// A word drawn on screen: the widget and the place its text takes. `ink` is
// the box of the glyph quads the widget puts into a sprite batch, in the
// widget's own upright frame (centred on the widget, turned back by its
// angle), `frame` that frame's edges.
struct Words {
    int id = 0;
    std::string text;
    Box drawn;
    Box box;
    bool button = false;
    float scale = 0.0f;
    Box ink;
    Box frame;
    float capHeight = 0.0f;
    // The corners of the glyph quads the sprite batch holds once the widget
    // has drawn, in screen points, and the angle they were turned by.
    std::vector<Vector2> glyphCorners;
    float angle = 0.0f;
};

// The height of the font's capital "H" at scale 1; the line height where
// the font has none.
inline float capHeightOf(const Torvane::BitmapFont& font)
{
    unsigned index = 0;
    const Torvane::BitmapFont::GlyphInfo* glyph = font.getGlyph(index, "H");
    return glyph && glyph->code == 'H' ? glyph->size.y : font.getLineHeight();
}

// The corners of the glyph quads `widget` puts into a sprite batch in
// `font`'s pages: what its text really inks, wherever the widget's own
// layout puts it. Other textures (its background, picture) are left out.
inline std::vector<Vector2> glyphCornersDrawnBy(Torvane::Widget& widget, const Torvane::BitmapFont& font)
{
    std::set<uint32_t> pages;
    for (const Torvane::SharedPtr<Torvane::Texture>& page : font.getPageTextures())
        if (page)
            pages.insert(page->name_);
    std::vector<Vector2> corners;
    Torvane::SpriteBatch batch;
    batch.start();
    widget.draw(&batch);
    for (const auto& layer : batch.getDrawActions())
        for (const Torvane::SpriteBatch::DrawAction* action : layer.second)
            if (pages.count(action->textureName))
                for (const Torvane::PositionTextureColorVert& vertex : action->verts)
                    corners.push_back(vertex.position);
    batch.flush();
    return corners;
}

// The box of glyph corners turned back by `angle` about `pivot`, in the
// upright frame centred on `pivot`. Inverted (left past right) for none.
inline Box uprightBoxOf(const std::vector<Vector2>& corners, float angle, Vector2 pivot)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Box ink{1e9f, 1e9f, -1e9f, -1e9f};
    for (const Vector2& corner : corners) {
        const Vector2 p = corner - pivot;
        const Vector2 upright(p.x * c + p.y * s, -p.x * s + p.y * c);
        ink.left = std::min(ink.left, upright.x);
        ink.right = std::max(ink.right, upright.x);
        ink.top = std::min(ink.top, upright.y);
        ink.bottom = std::max(ink.bottom, upright.y);
    }
    return ink;
}

// How far a picture's rim reaches in from each edge, as fractions of its
// size, read along its middle row and column: the run of the outline colour
// from the first opaque pixel. The frame its words keep clear of. None for a
// picture that cannot be read or whose outline runs a quarter of the way in.
struct Rim {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

inline Rim rimOf(const Torvane::Texture* texture)
{
    static std::map<std::string, Rim> known;
    if (!texture)
        return Rim();
    const auto found = known.find(texture->getFileName());
    if (found != known.end())
        return found->second;
    Rim rim;
    TestSupport::Picture picture;
    std::string name = texture->getFileName();
    if (!name.empty() && name.front() != '/')
        name = "/" + name;
    if (TestSupport::readPicture(std::string(CONTENT_DIR) + name, picture) && picture.width > 2 &&
        picture.height > 2) {
        const auto pixel = [&](int x, int y) { return &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4]; };
        const auto inward = [&](int count, auto at) {
            const int limit = count / 4;
            int i = 0;
            while (i < limit && at(i)[3] < 200)
                ++i;
            const uint8_t* outline = at(std::min(i, count - 1));
            const auto same = [&](const uint8_t* p) {
                return std::abs(p[0] - outline[0]) + std::abs(p[1] - outline[1]) + std::abs(p[2] - outline[2]) < 90;
            };
            while (i < limit && same(at(i)))
                ++i;
            return i < limit ? static_cast<float>(i) / static_cast<float>(count) : 0.0f;
        };
        const int row = picture.height / 2, column = picture.width / 2;
        rim.left = inward(picture.width, [&](int i) { return pixel(i, row); });
        rim.right = inward(picture.width, [&](int i) { return pixel(picture.width - 1 - i, row); });
        rim.top = inward(picture.height, [&](int i) { return pixel(column, i); });
        rim.bottom = inward(picture.height, [&](int i) { return pixel(column, picture.height - 1 - i); });
    }
    known[texture->getFileName()] = rim;
    return rim;
}

// A widget's frame in its own upright frame: its box inside the rim of its picture.
inline Box frameOf(const Vector2& size, const Rim& rim)
{
    const Vector2 extent(std::fabs(size.x), std::fabs(size.y));
    return Box{extent.x * (rim.left - 0.5f), extent.y * (rim.top - 0.5f), extent.x * (0.5f - rim.right),
               extent.y * (0.5f - rim.bottom)};
}

inline bool wordsOf(int id, Torvane::Widget& widget, Words& words)
{
    if (!widget.mVisible || !widget.mFont)
        return false;
    const Vector2 centre = widget.getWorldPosition();
    if (auto* label = dynamic_cast<Torvane::Widget_Label*>(&widget)) {
        if (label->mText.empty() || label->mTextColor.a == 0)
            return false;
        const Vector2 scale = label->getLocalScale();
        const float s = label->mTextScale * std::min(scale.x, scale.y);
        const Vector2 size = label->mFont->measureString(label->mText, 1.0f) * s;
        const Vector2 at = centre - label->mTextTopLeft;
        float left = at.x - size.x * 0.5f;
        if (label->mHAlign == Torvane::Widget_Label::HA_LEFT)
            left = at.x;
        else if (label->mHAlign == Torvane::Widget_Label::HA_RIGHT)
            left = at.x - size.x;
        words = Words();
        words.id = id;
        words.text = label->mText;
        words.drawn = Box{left, at.y, left + size.x, at.y + size.y};
        words.box = boxOf(widget);
        words.scale = s;
        words.angle = label->_getAngle();
        words.glyphCorners = glyphCornersDrawnBy(*label, *label->mFont);
        words.ink = uprightBoxOf(words.glyphCorners, words.angle, centre);
        words.frame = frameOf(label->getSize(), rimOf(label->mBGTexture.get()));
        words.capHeight = capHeightOf(*label->mFont) * s;
        return true;
    }
    if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(&widget)) {
        if (button->mText.empty() || !button->mNormalTexture)
            return false;
        const Vector2 size = button->mFont->measureString(button->mText, 1.0f) * button->mTextScale;
        const Vector2 at = centre + button->mTextOffset - size * 0.5f;
        words = Words();
        words.id = id;
        words.text = button->mText;
        words.drawn = Box{at.x, at.y, at.x + size.x, at.y + size.y};
        words.box = boxOf(widget);
        words.button = true;
        words.scale = button->mTextScale;
        words.angle = button->_getAngle();
        words.glyphCorners = glyphCornersDrawnBy(*button, *button->mFont);
        words.ink = uprightBoxOf(words.glyphCorners, words.angle, centre);
        words.frame = frameOf(button->getSize(), rimOf(button->mNormalTexture.get()));
        words.capHeight = capHeightOf(*button->mFont) * button->mTextScale;
        return true;
    }
    return false;
}

inline std::vector<unsigned int> codesOf(const std::string& text)
{
    std::vector<unsigned int> codes;
    for (size_t at = 0; at < text.size(); ++at)
        codes.push_back(Torvane::UTF8Helper::decodeAt(text, at));
    return codes;
}

inline bool isKana(unsigned int c)
{
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F);
}

inline bool isHangul(unsigned int c)
{
    return (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
}

inline bool isHan(unsigned int c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x3005 && c <= 0x3007);
}

inline bool isDigit(unsigned int c)
{
    return (c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19);
}

inline bool isPunctuation(unsigned int c)
{
    return (c < 0x80 && std::ispunct(static_cast<int>(c))) || Rururuvo::LineBreaks::closesPhrase(c);
}

// The space-separated words of every text of the current language, without
// the punctuation around them.
inline std::set<std::string> wordsOfTheLanguage()
{
    std::set<std::string> words;
    const auto table = Torvane::TextManager::mDictionary.find(Torvane::TextManager::mCurrentLanguage);
    if (table == Torvane::TextManager::mDictionary.end())
        return words;
    const auto add = [&](std::string word) {
        while (!word.empty() && std::ispunct(static_cast<unsigned char>(word.back())))
            word.pop_back();
        if (!word.empty())
            words.insert(word);
    };
    for (const auto& entry : table->second) {
        std::string word;
        for (char c : entry.second + " ") {
            if (c == ' ' || c == '\n') {
                add(word);
                word.clear();
            } else {
                word += c;
            }
        }
    }
    return words;
}

// The last or first space-separated word of a line, without punctuation.
inline std::string edgeWord(const std::string& line, bool last)
{
    const size_t space = last ? line.rfind(' ') : line.find(' ');
    std::string word = last ? (space == std::string::npos ? line : line.substr(space + 1))
                            : line.substr(0, space);
    while (!word.empty() && std::ispunct(static_cast<unsigned char>(word.back())))
        word.pop_back();
    return word;
}

// How a reader meets the lines of a text: none begins with closing
// punctuation or is punctuation alone, and none ends inside a run of kana, a
// Korean word, a Japanese word of kanji or a kanji's kana, between a number
// and the counter beside it, or inside a word the text table keeps whole.
// `paragraphs` are texts a label ends with after a break of its own (a
// title line above them); that break is the author's.
inline void expectLinesReadWell(const std::string& text, const std::vector<std::string>& keptWords,
                                const std::string& where, const std::vector<std::string>& paragraphs = {})
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    std::string joined;
    std::vector<size_t> breaks;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<unsigned int> codes = codesOf(lines[i]);
        if (i > 0)
            breaks.push_back(joined.size());
        joined += lines[i];
        // A one-line sign ("<", "?") is no wrapped line.
        if (codes.empty() || lines.size() < 2)
            continue;
        EXPECT_FALSE(Rururuvo::LineBreaks::closesPhrase(codes.front()))
            << where << ": line \"" << lines[i] << "\" of \"" << text << "\" begins with closing punctuation";
        const bool onlyPunctuation = std::all_of(codes.begin(), codes.end(), [](unsigned int c) {
            return c == ' ' || isPunctuation(c);
        });
        EXPECT_FALSE(onlyPunctuation) << where << ": \"" << text << "\" has a line of punctuation alone";
        if (i + 1 < lines.size()) {
            const std::vector<unsigned int> next = codesOf(lines[i + 1]);
            std::string rest;
            for (size_t k = i + 1; k < lines.size(); ++k)
                rest += lines[k];
            if (next.empty() || std::find(paragraphs.begin(), paragraphs.end(), rest) != paragraphs.end())
                continue;
            const unsigned int a = codes.back();
            const unsigned int b = next.front();
            EXPECT_FALSE(isKana(a) && isKana(b)) << where << ": \"" << text << "\" breaks inside a run of kana";
            const std::vector<unsigned int> all = codesOf(text);
            const bool japanese = std::any_of(all.begin(), all.end(), isKana);
            EXPECT_FALSE(japanese && isHan(a) && (isHan(b) || isKana(b)))
                << where << ": \"" << text << "\" breaks inside a Japanese word";
            const auto eastAsian = [](unsigned int c) { return isKana(c) || isHangul(c) || isHan(c); };
            EXPECT_FALSE((isDigit(a) && eastAsian(b)) || (eastAsian(a) && isDigit(b)))
                << where << ": \"" << text << "\" parts a number from its counter";
            // Korean breaks where the text has a space: both sides are words.
            if (isHangul(a) && isHangul(b)) {
                static const std::set<std::string>* known = nullptr;
                static Torvane::Language knownFor = Torvane::LANGUAGE_ENGLISH_NTSC;
                static std::set<std::string> words;
                if (!known || knownFor != Torvane::TextManager::mCurrentLanguage) {
                    words = wordsOfTheLanguage();
                    knownFor = Torvane::TextManager::mCurrentLanguage;
                    known = &words;
                }
                EXPECT_TRUE(known->count(edgeWord(lines[i], true)) && known->count(edgeWord(lines[i + 1], false)))
                    << where << ": \"" << text << "\" breaks inside a Korean word";
            }
        }
    }
    for (const std::string& word : keptWords)
        for (size_t found = joined.find(word); found != std::string::npos; found = joined.find(word, found + 1))
            for (size_t at : breaks)
                EXPECT_FALSE(at > found && at < found + word.size())
                    << where << ": \"" << text << "\" breaks inside the kept word \"" << word << "\"";
}

// The widgets of a page with ids 0 to lastId, paired with their ids.
inline std::vector<std::pair<int, Torvane::Widget*>> widgetsUpTo(Torvane::WidgetManager& widgets, int lastId)
{
    std::vector<std::pair<int, Torvane::Widget*>> found;
    for (int id = 0; id <= lastId; ++id)
        if (Torvane::Widget* widget = widgets.getWidget(id))
            found.emplace_back(id, widget);
    return found;
}

// Every word of the widgets keeps its ink 2 points inside its widget, shows
// at a readable size, stays clear of every other widget's words and at least 4 points clear of
// every other button: a title that touches the back button reads as its
// label. Every text's lines read well. Gives back the words found. Widgets
// may share an id (labels a screen adds in numbers).
inline std::vector<Words> expectWordsFit(const std::vector<std::pair<int, Torvane::Widget*>>& widgets,
                                         const std::string& where, const std::vector<std::string>& paragraphs = {})
{
    const std::vector<std::string> kept = Rururuvo::LineBreaks::keptWords();
    std::vector<Words> all;
    struct Button {
        int id;
        const Torvane::Widget* widget;
        Box box;
    };
    std::vector<Button> buttons;
    std::vector<const Torvane::Widget*> owners;
    for (const auto& [id, widget] : widgets) {
        Words words;
        if (wordsOf(id, *widget, words)) {
            all.push_back(words);
            owners.push_back(widget);
        }
        if (widget->mVisible && dynamic_cast<Torvane::Widget_PushButton*>(widget))
            buttons.push_back(Button{id, widget, boxOf(*widget)});
    }
    EXPECT_FALSE(all.empty()) << where;
    for (size_t i = 0; i < all.size(); ++i) {
        const Words& words = all[i];
        EXPECT_FALSE(words.glyphCorners.empty())
            << where << ": widget " << words.id << " \"" << words.text << "\" draws no glyph";
        EXPECT_TRUE(words.frame.grown(-kInkMargin).contains(words.ink))
            << where << ": widget " << words.id << " \"" << words.text << "\" inks " << words.ink << " closer than "
            << kInkMargin << " to its frame " << words.frame;
        EXPECT_GE(words.capHeight, kSmallestCapHeight - 1e-3f)
            << where << ": widget " << words.id << " \"" << words.text << "\" is shrunk below a readable size";
        for (size_t j = i + 1; j < all.size(); ++j) {
            const Words& other = all[j];
            EXPECT_FALSE(words.drawn.grown(-1.0f).overlaps(other.drawn))
                << where << ": the words of widgets " << words.id << " \"" << words.text << "\" and " << other.id
                << " \"" << other.text << "\" overlap";
        }
        // A label laid over a button, inside its box, is that button's caption.
        for (const Button& button : buttons)
            if (button.widget != owners[i] && !(!words.button && button.box.grown(1.0f).contains(words.box))) {
                EXPECT_FALSE(words.drawn.overlaps(button.box.grown(4.0f)))
                    << where << ": widget " << words.id << " \"" << words.text << "\" runs into button "
                    << button.id;
            }
        expectLinesReadWell(words.text, kept, where + " widget " + std::to_string(words.id), paragraphs);
    }
    return all;
}

inline std::vector<Words> expectWordsFit(Torvane::WidgetManager& widgets, int lastId, const std::string& where,
                                         const std::vector<std::string>& paragraphs = {})
{
    return expectWordsFit(widgetsUpTo(widgets, lastId), where, paragraphs);
}

// Captions that stand side by side show at one size.
inline void expectOneSize(const std::vector<Words>& all, int firstId, int lastId, const std::string& where)
{
    const Words* first = nullptr;
    for (const Words& words : all) {
        if (words.id < firstId || words.id > lastId)
            continue;
        if (!first)
            first = &words;
        else
            EXPECT_NEAR(words.scale, first->scale, 1e-4f)
                << where << ": \"" << words.text << "\" (widget " << words.id << ") and \"" << first->text
                << "\" (widget " << first->id << ") show at different sizes";
    }
}

// The words' ink in the upright frame of another widget turned as far as
// they are, centred on that widget.
inline Box inkAround(const Words& words, Torvane::Widget& widget)
{
    return uprightBoxOf(words.glyphCorners, words.angle, widget.getWorldPosition());
}

// Words that sit on a plate keep the margin inside its rim.
inline void expectOnPlate(const Words& words, Torvane::Widget& plate, const std::string& where)
{
    Torvane::Texture* picture = nullptr;
    if (auto* label = dynamic_cast<Torvane::Widget_Label*>(&plate))
        picture = label->mBGTexture.get();
    const Box frame = frameOf(plate.getSize(), rimOf(picture));
    const Box ink = inkAround(words, plate);
    EXPECT_TRUE(frame.grown(-kInkMargin).contains(ink))
        << where << ": \"" << words.text << "\" inks " << ink << " closer than " << kInkMargin
        << " to the rim of its plate " << frame;
}

// Words that stand beside a picture keep the margin clear of it.
inline void expectClearOf(const Words& words, Torvane::Widget& picture, const std::string& where)
{
    const Vector2 half = picture.getSize() * 0.5f;
    const Box box{-std::fabs(half.x), -std::fabs(half.y), std::fabs(half.x), std::fabs(half.y)};
    const Box ink = inkAround(words, picture);
    EXPECT_FALSE(box.grown(kInkMargin).overlaps(ink))
        << where << ": \"" << words.text << "\" inks " << ink << " within " << kInkMargin << " of the picture "
        << box;
}

} // namespace WordsOnScreen
