#pragma once

#include "Math/Vector2.h"

#include <string>
#include <vector>

namespace Torvane {
class BitmapFont;
}

namespace Rururuvo {

// Line breaking for the fonts that wrap at characters (Japanese, Korean,
// Chinese). The engine breaks such text between any two characters; a reader
// sees a word cut in half ("クリ/ア", "채/우세요") or a full stop alone on a
// line. Here a line breaks only between Han characters, at a space, or where
// one kind of script meets another, and never inside a run of kana, of
// Hangul or of Latin letters and digits, inside a word the text table keeps
// whole, after an opening bracket or before closing punctuation.
class LineBreaks {
public:
    LineBreaks() = delete;

    // The text table key listing, per language, the words a line must not
    // break inside (space separated).
    static const char* const kKeptWordsKey;

    // The kept words of the current language; none when the table lists none.
    static std::vector<std::string> keptWords();

    // The text cut into the pieces no line may break inside, in order; a
    // space is a piece of its own and a line break stays a piece "\n".
    static std::vector<std::string> pieces(const std::string& text, const std::vector<std::string>& keptWords);

    // The text wrapped to `width`: pieces fill each line, the space a line
    // breaks at goes. A piece wider than the whole width is split at
    // characters, never before closing punctuation, when `cutWide` is set,
    // else it stands whole on its line. Adds one to `lines` for every line
    // break in the result.
    static std::string wrap(const Torvane::BitmapFont& font, int& lines, const std::string& text, float scale,
                            float width, bool cutWide);

    // Whether a line may end after `before` and the next begin with `after`.
    static bool mayBreakBetween(unsigned int before, unsigned int after);
};

} // namespace Rururuvo
