/*
 * Builds colours from hue, saturation and value or from number text, and finds the palette entry
 * nearest to a colour. Float channels pass through channelFromUnit and parsed integers through
 * clampByte, so both end within 0 to 255.
 */
#include "Utilities/Color.h"

#include "Utilities/NumberText.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

namespace {

uint8_t channelFromUnit(float x)
{
    // Truncates towards zero, then limits; NaN ends up 0.
    const float scaled = x * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint8_t>(scaled);
}

uint8_t clampByte(int32_t value)
{
    return static_cast<uint8_t>(std::min<int32_t>(255, std::max<int32_t>(0, value)));
}

// Values missing from the text stay at 255: "10 20" gives 10, 20, 255. The count must not exceed
// 4, the size of the array.
Color parseComponents(const std::string& text, int count)
{
    int32_t v[4] = {255, 255, 255, 255};
    NumberText::scanInts(text.c_str(), v, count);
    return Color(clampByte(v[0]), clampByte(v[1]), clampByte(v[2]), count == 4 ? clampByte(v[3]) : 255);
}

} // namespace

Color Color::fromHSV(float hue, float saturation, float value)
{
    if (saturation == 0.0f) {
        const uint8_t grey = channelFromUnit(value);
        return Color(grey, grey, grey, 255);
    }
    // The factor is 1/60, as each sector spans 60 degrees, and f is the position within the
    // sector. Hue 90 with full saturation and value gives sector 1 and f 0.5, so red is q = 0.5,
    // green 1 and blue 0: the colour 127, 255, 0.
    const float sector = std::floor(hue * 0.016666668f);
    const float f = hue / 60.0f - sector;
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - f * saturation);
    const float t = value * (1.0f - (1.0f - f) * saturation);
    // These starting values are those of sector 5, which therefore has no branch below.
    float r = value;
    float g = p;
    float b = q;
    // Out-of-range hues (negative, 360 and above) fall to the last sector.
    if (sector == 0.0f) {
        r = value; g = t; b = p;
    } else if (sector == 1.0f) {
        r = q; g = value; b = p;
    } else if (sector == 2.0f) {
        r = p; g = value; b = t;
    } else if (sector == 3.0f) {
        r = p; g = q; b = value;
    } else if (sector == 4.0f) {
        r = t; g = p; b = value;
    }
    return Color(channelFromUnit(r), channelFromUnit(g), channelFromUnit(b), 255);
}

// Alpha plays no part in the comparison, and on a tie the earlier entry wins. With an empty or
// null palette the result is opaque black and index is left unwritten, so the caller should set it
// beforehand.
Color Color::getClosestColor(const Color& target, int& index, const Color* palette, int count)
{
    if (count < 1 || !palette)
        return Color(0, 0, 0, 255);
    Color best(0, 0, 0, 255);
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry is always
    // accepted.
    float bestDistance = 200000.0f;
    for (int i = 0; i < count; ++i) {
        const float dr = static_cast<float>(target.r) - static_cast<float>(palette[i].r);
        const float dg = static_cast<float>(target.g) - static_cast<float>(palette[i].g);
        const float db = static_cast<float>(target.b) - static_cast<float>(palette[i].b);
        const float distance = dr * dr + dg * dg + db * db;
        if (distance == 0.0f) {
            index = i;
            return palette[i];
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = palette[i];
            index = i;
        }
    }
    return best;
}

Color Color::parseColorFromString(std::string text)
{
    return parseComponents(text, 3);
}

Color Color::parseColorFromStringRGBA(const std::string& text)
{
    return parseComponents(text, 4);
}

} // namespace Torvane
