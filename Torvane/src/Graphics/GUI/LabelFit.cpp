#include "Graphics/GUI/LabelFit.h"

#include "Graphics/BitmapFont.h"
#include "Math/ScreenCoord.h"

#include <algorithm>

namespace Torvane {

namespace {

LabelFit::LineBreaker sCharacterLineBreaker = nullptr;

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

// The text's measure at scale 1, widened and heightened on both sides by
// the most any glyph reaches past its advance or its line, so that the ink,
// not just the advances, fits wherever the text is set.
Vector2 inkMeasure(const BitmapFont& font, const std::string& text)
{
    const Vector2 size = font.measureString(text, 1.0f);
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

void LabelFit::setCharacterLineBreaker(LineBreaker breaker)
{
    sCharacterLineBreaker = breaker;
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
    // Lines as long as the box holds at the smallest size, then as large as they fit.
    int lines = 1;
    const std::string wrapped = tidied(font.mWrapMode == BitmapFont::WRAP_AT_CHARACTER && sCharacterLineBreaker
                                           ? sCharacterLineBreaker(font, lines, text, smallest, room.x)
                                           : font.wrapString(text, smallest, room.x),
                                       text);
    const float wrappedScale = scaleInside(inkMeasure(font, wrapped), scale, room);
    if (wrappedScale <= outScale)
        return text;
    outScale = wrappedScale;
    return wrapped;
}

} // namespace Torvane
