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
    std::string wrapped = font.wrapStringInSize(outScale, text, scale, box);
    // Word wrapping leaves a space at the end of each line; centred, it
    // would push the line's ink off centre.
    for (size_t space; (space = wrapped.find(" \n")) != std::string::npos;)
        wrapped.erase(space, 1);
    while (!wrapped.empty() && wrapped.back() == ' ' && (text.empty() || text.back() != ' '))
        wrapped.pop_back();
    // Lowering the scale only shortens the lines, so the wrap still holds.
    const Torvane::Vector2 size = Torvane::LabelFit::measure(font, wrapped) * outScale;
    if (size.y > box.y && size.y > 0.0f)
        outScale *= box.y / size.y;
    const float width = Torvane::LabelFit::measure(font, wrapped).x * outScale;
    if (width > box.x && width > 0.0f)
        outScale *= box.x / width;
    return wrapped;
}

} // namespace Rururuvo
