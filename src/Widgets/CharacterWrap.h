#pragma once

#include <string>

namespace Torvane {
class BitmapFont;
}

namespace Rururuvo {

// Text of a language written without spaces, wrapped at characters the way
// it is set in print: a line never begins with closing punctuation (the mark
// hangs at the end of the line before it, a little past the width) nor with
// the space a break fell on (the break takes it). Fonts that wrap at words
// wrap as the font does.
class CharacterWrap {
public:
    CharacterWrap() = delete;

    // Adds one to `lines` for every line break in the result, as the font's
    // own wrapping does; the caller initialises it.
    static std::string wrap(const Torvane::BitmapFont& font, int& lines, const std::string& text, float scale,
                            float width);

    // Marks that close a phrase or a sentence and must not begin a line.
    static bool closesPhrase(unsigned int code);
};

} // namespace Rururuvo
