#include "Graphics/BitmapFont.h"

#include "Utilities/StringHelper.h"

namespace Torvane {

namespace {

int countOf(const std::string& text, char c)
{
    int count = 0;
    for (char x : text)
        count += x == c ? 1 : 0;
    return count;
}

} // namespace

std::string BitmapFont::wrapString(const std::string& text, float scale, float width) const
{
    int lines = 1;
    return wrapString(lines, text, scale, width);
}

std::string BitmapFont::wrapString(int& lines, const std::string& text, float scale, float width) const
{
    if (mWrapMode == WRAP_AT_WORD)
        return _wrapStringAtWord(lines, text, scale, width);
    return _wrapStringAtChar(lines, text, scale, width);
}

std::string BitmapFont::_wrapStringAtWord(int& lines, const std::string& text, float scale, float maxWidth) const
{
    if (measureString(text, scale).x <= maxWidth) {
        lines += countOf(text, '\n');
        return text;
    }
    const float spaceWidth = measureString(" ", scale).x;
    float remaining = maxWidth;
    std::string out;
    for (const std::string& word : StringHelper::split(text, ' ')) {
        if (word.find('\n') == std::string::npos) {
            const float width = measureString(word, scale).x;
            if (remaining < width) {
                out += "\n";
                ++lines;
                remaining = maxWidth;
            }
            out += word + " ";
            remaining -= spaceWidth + width;
            continue;
        }
        size_t start = 0;
        size_t end;
        while ((end = word.find('\n', start)) != std::string::npos) {
            const std::string segment = word.substr(start, end - start + 1);
            if (remaining < measureString(segment, scale).x) {
                out += "\n";
                ++lines;
            }
            out += segment;
            ++lines;
            remaining = maxWidth;
            start = end + 1;
        }
        if (start < word.size()) {
            const std::string tail = word.substr(start);
            out += tail + " ";
            remaining = maxWidth - measureString(tail, scale).x;
        }
    }
    return out;
}

std::string BitmapFont::_wrapStringAtChar(int& lines, const std::string& text, float scale, float maxWidth) const
{
    if (measureString(text, scale).x <= maxWidth) {
        lines += countOf(text, '\n') + countOf(text, '\r');
        return text;
    }
    float remaining = maxWidth;
    std::string out;
    for (unsigned index = 0;; ++index) {
        const unsigned start = index;
        const unsigned int code = _getGlyphKey(index, text);
        if (code == 0)
            break;
        if (code == 10 || code == 13) {
            out += "\n";
            ++lines;
            remaining = maxWidth;
            continue;
        }
        const float width = measureCharacter(code, scale).x;
        if (remaining < width) {
            out += "\n";
            ++lines;
            remaining = maxWidth;
        }
        out.append(text, start, index - start + 1);
        remaining -= width;
    }
    return out;
}

} // namespace Torvane
