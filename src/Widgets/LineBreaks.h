#pragma once

#include <string>
#include <vector>

namespace Torvane {
class BitmapFont;
}

namespace Rururuvo {

// Where the game's lines may break, in every font. Fonts that wrap at words
// break at spaces, as the font would. In fonts that wrap at characters
// (Japanese, Korean, Chinese) the engine would break between any two; a
// reader would see a word cut in half ("クリ/ア", "채/우세요") or a full stop
// alone on a line. There a line breaks only between Han characters, at a
// space, or where one kind of script meets another, and never inside a run
// of kana, of Hangul or of Latin letters and digits, inside a run of kanji
// in Japanese, between a kanji and the kana written after it, between a
// number and the counter beside it, inside a word the text table keeps
// whole, after an opening bracket or before closing punctuation. In every font a no-break space holds its neighbours
// together, and a word wider than a whole line (a folder path) breaks after
// a "/" before it is cut anywhere else.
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
    // `betweenCharacters` is the rule of the fonts that wrap at characters;
    // without it the pieces are the text's words.
    static std::vector<std::string> pieces(const std::string& text, const std::vector<std::string>& keptWords,
                                           bool betweenCharacters = true);

    // The text wrapped to `width` by the font's wrap mode: pieces fill each
    // line, the space a line breaks at goes. A piece wider than the whole
    // width breaks after its slashes; a part still wider is split at
    // characters, never before closing punctuation, when `cutWide` is set,
    // else it stands whole on its line. Adds one to `lines` for every line
    // break in the result.
    static std::string wrap(const Torvane::BitmapFont& font, int& lines, const std::string& text, float scale,
                            float width, bool cutWide);

    // Whether a line may end after `before` and the next begin with `after`
    // in a font that wraps at characters.
    static bool mayBreakBetween(unsigned int before, unsigned int after);

    // Marks that close a phrase or a sentence and must not begin a line.
    static bool closesPhrase(unsigned int code);
};

} // namespace Rururuvo
