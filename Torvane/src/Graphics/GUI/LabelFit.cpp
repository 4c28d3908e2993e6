#include "Graphics/GUI/LabelFit.h"

#include "Graphics/BitmapFont.h"
#include "Math/ScreenCoord.h"

#include <algorithm>

namespace Torvane {

namespace {

LabelFit::LineBreaker sLineBreaker = nullptr;
// Steps of 4 % from any scale down to a smallest a hundredth of it.
const int kMostWrapSteps = 120;
// Times a wrap is done again narrower for ink past the advances: each
// narrowing takes at least a hundredth of the room, so a few dozen reach any
// line a cut can make.
const int kMostNarrowings = 32;

// Screen points per design point; one until the screen is set up.
float designPoint()
{
    const float convert = std::min(ScreenCoord::sResConvert.x, ScreenCoord::sResConvert.y);
    return convert > 0.0f ? convert : 1.0f;
}

// The largest scale up to `scale` at which `size` (measured at scale 1) fits `box`.
float scaleInside(const Vector2& size, float scale, const Vector2& box)
{
    if (size.x > 0.0f)
        scale = std::min(scale, box.x / size.x);
    if (size.y > 0.0f)
        scale = std::min(scale, box.y / size.y);
    return scale;
}

// The width at scale 1 a text's lines take as the sprite batch sets them:
// it steps from glyph to glyph by their advances alone, leaving kerning out,
// but places each line by its measure, kerning in. A line kerned tighter
// than it is drawn reaches past its measure on the side it runs to; counted
// on both sides, the width holds for every justification.
float drawnWidth(const BitmapFont& font, const std::string& text)
{
    float widest = 0.0f;
    float drawn = 0.0f;
    size_t lineStart = 0;
    const auto endLine = [&](size_t end) {
        const float measured = font.measureString(text.substr(lineStart, end - lineStart), 1.0f).x;
        widest = std::max({widest, measured, 2.0f * drawn - measured});
    };
    for (unsigned index = 0;; ++index) {
        const unsigned start = index;
        const BitmapFont::GlyphInfo* glyph = font.getGlyph(index, text);
        if (!glyph || glyph->code == 0) {
            endLine(text.size());
            break;
        }
        if (glyph->code == 10 || glyph->code == 13 || glyph->code == BitmapFont::LINE_SEPARATOR) {
            endLine(start);
            drawn = 0.0f;
            lineStart = index + 1;
            continue;
        }
        drawn += glyph->advance;
    }
    return widest;
}

// The text's measure at scale 1, widened and heightened on both sides by
// the most any glyph reaches past its advance or its line, so that the ink,
// not just the advances, fits wherever the text is set.
Vector2 inkMeasure(const BitmapFont& font, const std::string& text)
{
    const Vector2 size(drawnWidth(font, text), font.measureString(text, 1.0f).y);
    float across = 0.0f;
    float down = 0.0f;
    for (unsigned index = 0;; ++index) {
        const BitmapFont::GlyphInfo* glyph = font.getGlyph(index, text);
        if (!glyph || glyph->code == 0)
            break;
        if (glyph->size.x <= 0.0f || glyph->size.y <= 0.0f)
            continue;
        across = std::max({across, -glyph->offset.x, glyph->offset.x + glyph->size.x - glyph->advance});
        down = std::max({down, -glyph->offset.y, glyph->offset.y + glyph->size.y - font.getLineHeight()});
    }
    return Vector2(size.x + 2.0f * across, size.y + 2.0f * down);
}

// The font's word wrapping leaves a space at the end of every line, and a
// first word wider than the line on a line of its own below an empty one;
// neither is drawn, but both would count in the text's measure.
std::string tidied(std::string wrapped, const std::string& text)
{
    size_t space;
    while ((space = wrapped.find(" \n")) != std::string::npos)
        wrapped.erase(space, 1);
    while (!wrapped.empty() && wrapped.back() == ' ' && (text.empty() || text.back() != ' '))
        wrapped.pop_back();
    if (!wrapped.empty() && wrapped.front() == '\n' && (text.empty() || text.front() != '\n'))
        wrapped.erase(0, 1);
    return wrapped;
}

} // namespace

void LabelFit::setLineBreaker(LineBreaker breaker)
{
    sLineBreaker = breaker;
}

float LabelFit::smallestScale(const BitmapFont& font)
{
    unsigned index = 0;
    const BitmapFont::GlyphInfo* capital = font.getGlyph(index, "H");
    const float height = capital && capital->code == 'H' ? capital->size.y : font.getLineHeight();
    return height > 0.0f ? SMALLEST_CAP_HEIGHT * designPoint() / height : 0.0f;
}

Vector2 LabelFit::measure(const BitmapFont& font, const std::string& text)
{
    return inkMeasure(font, text);
}

float LabelFit::margin()
{
    return INK_MARGIN * designPoint();
}

Vector2 LabelFit::inner(const Vector2& box)
{
    return Vector2(std::max(0.0f, box.x - 2.0f * margin()), std::max(0.0f, box.y - 2.0f * margin()));
}

std::string LabelFit::fit(const BitmapFont& font, float& outScale, const std::string& text, float scale,
                          const Vector2& box)
{
    outScale = scale;
    if (text.empty() || box.x <= 0.0f || box.y <= 0.0f)
        return text;
    const Vector2 room = inner(box);
    outScale = scaleInside(inkMeasure(font, text), scale, room);
    const float smallest = smallestScale(font);
    if (outScale >= smallest || scale <= smallest)
        return text;
    // Broken to the box's width at the largest size, in steps of 4 %, at
    // which the lines fit the box; at the smallest size when none does. The
    // count of steps is bounded whatever scale a caller passes.
    std::string wrapped;
    float at = scale;
    for (int step = 0;; ++step, at *= 0.96f) {
        const bool last = !(at > smallest) || step >= kMostWrapSteps;
        if (last)
            at = smallest;
        // The breaker counts advances; where the ink reaches past them, the
        // lines are broken again that much narrower.
        float width = room.x;
        Vector2 size;
        for (int narrowing = 0;; ++narrowing) {
            wrapped = _wrapped(font, text, at, width, last);
            size = inkMeasure(font, wrapped) * at;
            if (size.x <= room.x || narrowing >= kMostNarrowings || width <= 0.0f)
                break;
            // Another line may now be the widest, so it can take several.
            width -= std::max(size.x - room.x, 0.01f * room.x);
        }
        if (last || (size.x <= room.x && size.y <= room.y))
            break;
    }
    const float wrappedScale = scaleInside(inkMeasure(font, wrapped), scale, room);
    if (wrappedScale <= outScale)
        return text;
    outScale = wrappedScale;
    return wrapped;
}

std::string LabelFit::wrap(const BitmapFont& font, const std::string& text, float scale, float width)
{
    return _wrapped(font, text, scale, width, true);
}

std::string LabelFit::_wrapped(const BitmapFont& font, const std::string& text, float scale, float width,
                               bool cutWide)
{
    int lines = 1;
    return tidied(sLineBreaker ? sLineBreaker(font, lines, text, scale, width, cutWide)
                               : font.wrapString(text, scale, width),
                  text);
}

} // namespace Torvane
