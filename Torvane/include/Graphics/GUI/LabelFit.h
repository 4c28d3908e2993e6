#pragma once

#include "Math/Vector2.h"

#include <string>

namespace Torvane {

class BitmapFont;

// The one rule by which widgets fit their words to a box. The words keep
// INK_MARGIN design points clear of the box on every side and only ever
// shrink; before they would shrink below the font's smallest readable size,
// their lines are broken where the line breaker (else the font) breaks
// lines, at the largest size the broken lines fit, so that they can stay
// larger. A text that cannot be kept readable that way shrinks further
// rather than leave its box.
class LabelFit {
public:
    LabelFit() = delete;

    // Room between a text's ink and its frame, in design points.
    static constexpr float INK_MARGIN = 2.0f;
    // How tall a capital stands at the smallest size text shows at, in
    // design points: below it the letters of a face run together.
    static constexpr float SMALLEST_CAP_HEIGHT = 7.0f;

    // The scale at which the font's capital "H" (its line height where it
    // has none) stands SMALLEST_CAP_HEIGHT design points tall on this screen.
    static float smallestScale(const BitmapFont& font);

    // The text's size at scale 1 with room for its ink wherever a glyph
    // reaches past its advance or its line.
    static Vector2 measure(const BitmapFont& font, const std::string& text);

    // INK_MARGIN in points of this screen.
    static float margin();

    // The box less the margin on every side, never below nothing.
    static Vector2 inner(const Vector2& box);

    // Breaks a text's lines to a width in place of the font's own wrapping:
    // a writing system's rules of where a line may end, for every font.
    // Adds one to lines for every line break in the result. A piece no line
    // may break inside that is wider than the whole width is cut at
    // characters only when cutWide is set: the fit first looks for a size at
    // which it need not be.
    using LineBreaker = std::string (*)(const BitmapFont& font, int& lines, const std::string& text, float scale,
                                        float width, bool cutWide);
    // Null goes back to the font's own wrapping.
    static void setLineBreaker(LineBreaker breaker);

    // The text as it is to be drawn (with the line breaks it needed) at the
    // largest scale up to `scale` at which it fits inside `box` less the
    // margin; the scale comes back in outScale.
    static std::string fit(const BitmapFont& font, float& outScale, const std::string& text, float scale,
                           const Vector2& box);

    // The text broken to `width` at `scale` where a line may end, by the
    // same rule the fit uses, for a text drawn at a size of its own; a piece
    // wider than the width is cut at characters.
    static std::string wrap(const BitmapFont& font, const std::string& text, float scale, float width);

private:
    // The text broken to `width` at `scale` by the line breaker, else by the font's own rule.
    static std::string _wrapped(const BitmapFont& font, const std::string& text, float scale, float width,
                                bool cutWide);
};

} // namespace Torvane
