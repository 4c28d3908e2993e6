#include "Graphics/BitmapFont.h"

#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

namespace {

const char* const kChannel = "Torvane";

// Unlike StringHelper::split this keeps a final empty field, so a hyphen or a
// line break at the very end survives a split and rejoin.
std::vector<std::string> splitAll(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

std::string join(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

int countOf(const std::string& text, char c)
{
    int count = 0;
    for (char x : text)
        count += x == c ? 1 : 0;
    return count;
}

// A space after every hyphen lets word wrapping break hyphenated words.
std::string withBreakableHyphens(const std::string& text)
{
    std::vector<std::string> lines = splitAll(text, '\n');
    for (std::string& line : lines)
        line = join(splitAll(line, '-'), "- ");
    return join(lines, "\n");
}

// Drops exactly the spaces withBreakableHyphens inserted (or that wrapping
// left after a hyphen at a line end).
std::string withoutHyphenSpaces(const std::string& text)
{
    std::vector<std::string> lines = splitAll(text, '\n');
    for (std::string& line : lines) {
        const std::vector<std::string> parts = splitAll(line, '-');
        std::string rebuilt = parts[0];
        for (size_t i = 1; i < parts.size(); ++i) {
            rebuilt += '-';
            rebuilt += (!parts[i].empty() && parts[i][0] == ' ') ? parts[i].substr(1) : parts[i];
        }
        line = rebuilt;
    }
    return join(lines, "\n");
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

std::string BitmapFont::wrapStringInSize([[maybe_unused]] int& lines, float& outScale, const std::string& text,
                                         float scale, const Vector2& box) const
{
    return wrapStringInSize(outScale, text, scale, box);
}

std::string BitmapFont::wrapStringInSize(float& outScale, const std::string& text, float scale,
                                         const Vector2& box) const
{
    outScale = scale;
    const std::string prepared = withBreakableHyphens(text);
    const Vector2 size = measureString(prepared, scale);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[wrapStringInSize]: box -> %f, %f\n", size.x, size.y);
    if (size.x <= box.x && size.y <= box.y)
        return text;

    int lines = 1;
    std::string wrapped = wrapString(lines, prepared, scale, box.x);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[wrapStringInSize]: lines -> %i\n", lines);
    const float height = mLineHeight * scale * static_cast<float>(lines);
    if (height > box.y)
        wrapped = _recursiveBinaryMeasure(outScale, prepared, scale, scale * box.y / height, box);

    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[wrapStringInSize]: size.X -> %f\n", box.x);
    // The space a line was broken after is not drawn, so it does not count;
    // a line still too wide has the whole text wrapped again at the smaller
    // scale, never the wrapped one, whose breaks would stay and add lines.
    for (std::string line : StringHelper::split(wrapped, '\n')) {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        const float width = measureString(line, outScale).x;
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[wrapStringInSize]: strWidth -> %s, %f\n", line.c_str(),
                       width);
        if (width > box.x)
            wrapped = _recursiveBinaryMeasure(outScale, prepared, outScale, outScale * box.x / width, box);
    }
    if (wrapped.find('-') != std::string::npos)
        wrapped = withoutHyphenSpaces(wrapped);
    return wrapped;
}

// Bisection over the scale until the wrapped height is within 5 units of the
// box. A loop rather than recursion, and it stops as soon as the interval
// cannot shrink any further, so extreme scales cannot run it away.
std::string BitmapFont::_recursiveBinaryMeasure(float& outScale, const std::string& text, float hi, float lo,
                                                const Vector2& box) const
{
    // Every scale tried stays between the bounds the search starts with: a
    // box of no room, or lines that measure nothing or less, would put the
    // lower one below nothing (a mirrored text), and the 0.01 steps past a
    // midpoint would reach beyond either (a text larger than asked for).
    const float top = hi;
    const float bottom = std::max(0.0f, std::min(lo, hi));
    lo = bottom;
    for (;;) {
        // Halved apart so that two scales near the float limit cannot overflow.
        const float mid = std::min(top, std::max(bottom, hi * 0.5f + lo * 0.5f));
        outScale = mid;
        int lines = 1;
        std::string wrapped = wrapString(lines, text, mid, box.x);
        const float height = static_cast<float>(lines) * mLineHeight * mid;
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[_recursiveBinaryMeasure]: y_height -> %f\n", height);
        const float difference = std::trunc(height - box.y);
        if (!(lo < hi) || std::fabs(difference) < 5.0f) {
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[_recursiveBinaryMeasure]: GOOD!\n");
            return wrapped;
        }
        if (height > box.y) {
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[_recursiveBinaryMeasure]: TOO BIG!\n");
            const float next = mid - 0.01f;
            if (!(next < hi))
                return wrapped;
            hi = next;
        } else {
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "[_recursiveBinaryMeasure]: TOO SMALL!\n");
            const float next = mid + 0.01f;
            if (!(next > lo))
                return wrapped;
            lo = next;
        }
    }
}

} // namespace Torvane
