/*
 * Wraps text by filling each line one character at a time, using the font's measured widths. Text
 * that already fits, and fonts that wrap at words, are left to the font's own wrapping.
 */
#include "Widgets/CharacterWrap.h"

#include "Graphics/BitmapFont.h"
#include "Utilities/UTF8Helper.h"

namespace Rururuvo {

namespace {

// The code point starting at `at` and its length in bytes; a malformed byte
// stands for itself.
unsigned int decode(const std::string& text, size_t at, size_t& length)
{
    const Torvane::UTF8Helper::Character character = Torvane::UTF8Helper::readCharacter(text, at);
    // A malformed byte counts as one byte long, so the loop in wrap moves past it.
    length = character.valid ? character.length : 1;
    return character.valid ? character.code : static_cast<unsigned char>(text[at]);
}

void trimTrailingSpaces(std::string& line)
{
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
}

} // namespace

bool CharacterWrap::closesPhrase(unsigned int code)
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

std::string CharacterWrap::wrap(const Torvane::BitmapFont& font, int& lines, const std::string& text, float scale,
                                float width)
{
    if (font.mWrapMode == Torvane::BitmapFont::WRAP_AT_WORD || font.measureString(text, scale).x <= width)
        return font.wrapString(lines, text, scale, width);
    std::string out;
    std::string line;
    float used = 0.0f;
    const auto breakLine = [&] {
        // Only lines that end in a break are trimmed; the last line keeps its trailing spaces.
        trimTrailingSpaces(line);
        out += line + "\n";
        ++lines;
        line.clear();
        used = 0.0f;
    };
    size_t length = 1;
    for (size_t at = 0; at < text.size(); at += length) {
        const unsigned int code = decode(text, at, length);
        if (code == '\n' || code == '\r') {
            breakLine();
            continue;
        }
        const float advance = font.measureCharacter(code, scale).x;
        // With a width of 100 and characters 30 wide, three fit and the fourth would reach 120. An
        // empty line takes any character, so one wider than the whole width gets a line to itself
        // instead of producing an empty one.
        if (!line.empty() && used + advance > width) {
            if (closesPhrase(code)) {
                line.append(text, at, length);
                // The line is now over the width, so the next character with a width breaks it
                // unless it is a closing mark too.
                used += advance;
                continue;
            }
            breakLine();
            if (code == ' ')
                continue;
        }
        line.append(text, at, length);
        used += advance;
    }
    return out + line;
}

} // namespace Rururuvo
