#include "Widgets/TextFit.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/GUI/LabelFit.h"
#include "Widgets/LineBreaks.h"

namespace Rururuvo {

std::string TextFit::wrapInside(const Torvane::BitmapFont& font, float& outScale, const std::string& text, float scale,
                                const Torvane::Vector2& frame)
{
    // The words keep the labels' margin inside the box they are given.
    const Torvane::Vector2 box = Torvane::LabelFit::inner(frame);
    if (font.mWrapMode == Torvane::BitmapFont::WRAP_AT_CHARACTER)
        return LineBreaks::fitInside(font, outScale, text, scale, box);
    const std::string wrapped = font.wrapStringInSize(outScale, text, scale, box);
    // Lowering the scale only shortens the lines, so the wrap still holds.
    const Torvane::Vector2 size = font.measureString(wrapped, outScale);
    if (size.y > box.y && size.y > 0.0f)
        outScale *= box.y / size.y;
    const float width = font.measureString(wrapped, outScale).x;
    if (width > box.x && width > 0.0f)
        outScale *= box.x / width;
    return wrapped;
}

} // namespace Rururuvo
