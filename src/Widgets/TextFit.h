#pragma once

#include "Math/Vector2.h"

#include <string>

namespace Torvane {
class BitmapFont;
}

namespace Rururuvo {

// Words wrapped into a box that they must not leave. The font's own fitting
// settles once the wrapped height is within 5 units of the box, above it as
// well as below, so a long translation could spill a few points past its
// label into the next one; this lowers the scale the rest of the way. Fonts
// that wrap at characters break where LineBreaks allows.
class TextFit {
public:
    TextFit() = delete;

    // The text wrapped to the box's width at `scale` or below; the scale used
    // comes back in outScale, and the wrapped lines measure within the box.
    static std::string wrapInside(const Torvane::BitmapFont& font, float& outScale, const std::string& text,
                                  float scale, const Torvane::Vector2& box);
};

} // namespace Rururuvo
