/*
 * Wraps text in two stages. pieces decodes the UTF-8 text, works out for each character whether a
 * break may come before it, and cuts the text at those places; wrapPieces then measures the pieces
 * and packs them onto lines. wrap joins the two and picks the rule from the font's wrap mode:
 * mayBreakBetween with the kept words for fonts that wrap at characters, plain spaces otherwise.
 * No state is kept between calls, and the caller's line counter is added to, not set, so it must
 * hold a start value.
 */
#include "Widgets/LineBreaks.h"

#include "Graphics/BitmapFont.h"
#include "Text/TextManager.h"
#include "Utilities/UTF8Helper.h"

#include <algorithm>

namespace Rururuvo {

namespace {

const unsigned int kNoBreakSpace = 0xA0;

enum class Script { Space, Kana, Hangul, Han, Word, Other };

// The order of the tests matters: the Hangul letters at 0x1100 lie below 0x2000 and would count as
// Word if that test came first. Word takes in ASCII punctuation too, so "50%" is one run.
Script scriptOf(unsigned int c)
{
    if (c == ' ' || c == 0x3000)
        return Script::Space;
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F))
        return Script::Kana;
    if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F))
        return Script::Hangul;
    if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0x3005 && c <= 0x3007))
        return Script::Han;
    // Latin, Cyrillic, digits and the signs that go with them ("50%", "1/3").
    if (c < 0x2000 || (c >= 0xFF10 && c <= 0xFF5A))
        return Script::Word;
    return Script::Other;
}

bool isDigit(unsigned int c)
{
    return (c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19);
}

// Kana, Hangul and Han: the letters a counter or a word ending is written in.
bool isLetterOfEastAsia(unsigned int c)
{
    const Script script = scriptOf(c);
    return script == Script::Kana || script == Script::Hangul || script == Script::Han;
}

bool opensPhrase(unsigned int c)
{
    switch (c) {
    case '(': case '[': case '{':
    case 0x2018: case 0x201C: // opening quotation marks
    case 0x3008: case 0x300A: case 0x300C: case 0x300E: case 0x3010: case 0x3014: // opening brackets
    case 0xFF08: case 0xFF3B: case 0xFF5B: // full-width
        return true;
    default:
        return false;
    }
}

struct Character {
    size_t at;
    size_t length;
    unsigned int code;
};

std::vector<Character> charactersOf(const std::string& text)
{
    std::vector<Character> characters;
    for (size_t at = 0; at < text.size(); ++at) {
        const size_t start = at;
        // decodeAt moves `at` on to the character's last byte, and the loop's ++at then steps to
        // the next character; hence the + 1 in the length. A three-byte kana at 6 leaves `at` at
        // 8, which gives length 3.
        const unsigned int code = Torvane::UTF8Helper::decodeAt(text, at);
        characters.push_back(Character{start, at - start + 1, code});
    }
    return characters;
}

bool isSpaces(const std::string& piece)
{
    return !piece.empty() && piece.find_first_not_of(' ') == std::string::npos;
}

void trimTrailingSpaces(std::string& line)
{
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
}

// A piece wider than a whole line in parts that each end after a "/": a
// folder path breaks between its folders. Any other piece stays whole.
std::vector<std::string> partsOfAPath(const Torvane::BitmapFont& font, const std::string& piece, float scale,
                                      float width)
{
    if (piece.find('/') == std::string::npos || font.measureString(piece, scale).x <= width)
        return {piece};
    std::vector<std::string> parts(1);
    // A slash closes a part only when something other than a slash follows: "a//b/" gives "a//"
    // and "b/", with no empty part at the end. Going byte by byte works, since "/" never occurs
    // inside a longer UTF-8 sequence.
    for (size_t at = 0; at < piece.size(); ++at) {
        parts.back() += piece[at];
        if (piece[at] == '/' && at + 1 < piece.size() && piece[at + 1] != '/')
            parts.emplace_back();
    }
    return parts;
}

// Splits a piece wider than a whole line at characters, keeping closing
// punctuation with the character before it.
std::vector<std::string> splitAtCharacters(const Torvane::BitmapFont& font, const std::string& piece, float scale,
                                           float width)
{
    std::vector<std::string> parts(1);
    for (const Character& c : charactersOf(piece)) {
        const std::string glyph = piece.substr(c.at, c.length);
        // The first character of a part goes in unmeasured, so one wider than the line leaves no
        // empty part before it. Closing punctuation may push a part past the width.
        if (!parts.back().empty() && !LineBreaks::closesPhrase(c.code) &&
            font.measureString(parts.back() + glyph, scale).x > width)
            parts.emplace_back();
        parts.back() += glyph;
    }
    return parts;
}

// Fills `line` until the next piece no longer fits, then moves it to `out` with a "\n". The pieces
// "ab", " ", "cd" in a width that holds no more than "ab " give "ab\n" and "cd", with `lines` up
// by one.
std::string wrapPieces(const Torvane::BitmapFont& font, int& lines, const std::vector<std::string>& pieces,
                       float scale, float width, bool splitLongPieces)
{
    std::string out;
    std::string line;
    const auto breakLine = [&] {
        trimTrailingSpaces(line);
        out += line + "\n";
        ++lines;
        line.clear();
    };
    const auto place = [&](const std::string& piece) {
        // An empty line takes a piece of any width; without that, a wide piece would put out an
        // empty line first.
        if (line.empty() || font.measureString(line + piece, scale).x <= width) {
            line += piece;
        } else {
            breakLine();
            line = piece;
        }
        if (splitLongPieces && font.measureString(line, scale).x > width) {
            // Only a piece that starts its line can be too wide here. Its last part stays open in
            // `line`, so the next piece may follow on the same line.
            const std::vector<std::string> parts = splitAtCharacters(font, line, scale, width);
            for (size_t i = 0; i + 1 < parts.size(); ++i) {
                line = parts[i];
                breakLine();
            }
            line = parts.back();
        }
    };
    for (const std::string& piece : pieces) {
        if (piece == "\n") {
            breakLine();
            continue;
        }
        // Spaces are added without measuring, as breakLine trims them; at the start of a line they
        // are dropped.
        if (isSpaces(piece)) {
            if (!line.empty())
                line += piece;
            continue;
        }
        for (const std::string& part : partsOfAPath(font, piece, scale, width))
            place(part);
    }
    trimTrailingSpaces(line);
    return out + line;
}

} // namespace

const char* const LineBreaks::kKeptWordsKey = "WRAP_WORDS";

std::vector<std::string> LineBreaks::keptWords()
{
    const std::string listed = Torvane::TextManager::getString(kKeptWordsKey);
    std::vector<std::string> words;
    // A table without the key answers with the key and a marker.
    if (listed.rfind(kKeptWordsKey, 0) == 0)
        return words;
    size_t start = 0;
    while (start < listed.size()) {
        size_t end = listed.find(' ', start);
        if (end == std::string::npos)
            end = listed.size();
        // Two spaces in a row give end == start, and no empty word is stored.
        if (end > start)
            words.push_back(listed.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool LineBreaks::closesPhrase(unsigned int code)
{
    switch (code) {
    case '.': case ',': case '!': case '?': case ':': case ';': case ')': case ']': case '}':
    case 0x2026: // horizontal ellipsis
    case 0x3001: case 0x3002: // ideographic comma and full stop
    case 0x3009: case 0x300B: case 0x300D: case 0x300F: case 0x3011: case 0x3015: // closing brackets
    case 0xFF01: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F: // full-width
        return true;
    default:
        return false;
    }
}

bool LineBreaks::mayBreakBetween(unsigned int before, unsigned int after)
{
    // A line break goes first because it must stay a piece of its own, even before closing
    // punctuation: wrapPieces knows it only as the exact piece "\n".
    if (before == '\n' || after == '\n')
        return true;
    if (before == kNoBreakSpace || after == kNoBreakSpace)
        return false;
    if (closesPhrase(after) || opensPhrase(before))
        return false;
    // A number keeps its counter ("21日", "3つ", "21일"); a date's parts stay together.
    if ((isDigit(before) && isLetterOfEastAsia(after)) || (isLetterOfEastAsia(before) && isDigit(after)))
        return false;
    const Script a = scriptOf(before);
    const Script b = scriptOf(after);
    if (a == Script::Space || b == Script::Space)
        return true;
    // A kanji keeps the kana written after it: its word's ending ("開けない")
    // or the particle that belongs to the word.
    if (a == Script::Han && b == Script::Kana)
        return false;
    // Within one script only Han and Other may part: "ク" and "リ" stay together, while "リ" and "開"
    // may part since Kana and Han differ.
    return a != b || a == Script::Han || a == Script::Other;
}

std::vector<std::string> LineBreaks::pieces(const std::string& text, const std::vector<std::string>& keptWords,
                                            bool betweenCharacters)
{
    const std::vector<Character> characters = charactersOf(text);
    // The passes below only clear flags, so a join made by one is never undone by the next. The
    // first character's flag is not read: it opens a piece in any case.
    std::vector<bool> breakBefore(characters.size(), false);
    for (size_t i = 1; i < characters.size(); ++i) {
        const unsigned int before = characters[i - 1].code;
        const unsigned int after = characters[i].code;
        breakBefore[i] = betweenCharacters ? mayBreakBetween(before, after)
                                           : before == '\n' || after == '\n' ||
                                                 (!closesPhrase(after) && (before == ' ') != (after == ' '));
    }
    // Japanese (the only text with kana) writes its words of kanji as runs:
    // a run is one word ("進行状況"), unlike Chinese, where any two may part.
    const bool japanese =
        betweenCharacters && std::any_of(characters.begin(), characters.end(),
                                         [](const Character& c) { return scriptOf(c.code) == Script::Kana; });
    for (size_t i = 1; japanese && i < characters.size(); ++i)
        if (scriptOf(characters[i - 1].code) == Script::Han && scriptOf(characters[i].code) == Script::Han)
            breakBefore[i] = false;
    // A space before closing punctuation ("arrive !") stays with the word.
    for (size_t i = 1; i + 1 < characters.size(); ++i)
        if (scriptOf(characters[i].code) == Script::Space && closesPhrase(characters[i + 1].code))
            breakBefore[i] = false;
    for (const std::string& word : keptWords) {
        if (word.empty())
            continue;
        // Offsets are in bytes. A word of three kana found at 6 covers bytes 6 to 14, so the
        // characters at 9 and 12 lose their break, while those at 6 and 15 keep theirs. Searching
        // on from found + 1 also catches overlapping matches.
        for (size_t found = text.find(word); found != std::string::npos; found = text.find(word, found + 1))
            for (size_t i = 0; i < characters.size(); ++i)
                if (characters[i].at > found && characters[i].at < found + word.size())
                    breakBefore[i] = false;
    }

    std::vector<std::string> out;
    for (size_t i = 0; i < characters.size(); ++i) {
        const Character& c = characters[i];
        if (i == 0 || breakBefore[i])
            out.emplace_back();
        out.back().append(text, c.at, c.length);
    }
    return out;
}

std::string LineBreaks::wrap(const Torvane::BitmapFont& font, int& lines, const std::string& text, float scale,
                             float width, bool cutWide)
{
    // Fonts that wrap at words get an empty list of kept words, as their pieces already part only
    // at spaces and line breaks.
    const bool betweenCharacters = font.mWrapMode == Torvane::BitmapFont::WRAP_AT_CHARACTER;
    return wrapPieces(font, lines, pieces(text, betweenCharacters ? keptWords() : std::vector<std::string>(),
                                          betweenCharacters),
                      scale, width, cutWide);
}

} // namespace Rururuvo
