#pragma once

#include <cstdint>
#include <string>

namespace Torvane {

// An RGBA colour of four bytes, laid out red, green, blue, alpha.
struct Color {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    // Opaque white: the neutral tint.
    constexpr Color() : r(255), g(255), b(255), a(255) {}
    constexpr Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
        : r(red), g(green), b(blue), a(alpha)
    {
    }

    constexpr bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }

    static const Color Red;
    static const Color Green;
    static const Color Blue;
    static const Color White;
    static const Color Black;
    static const Color Cyan;
    static const Color Yellow;
    static const Color Magenta;
    static const Color Grey;
    static const Color Purple;

    // Hue in degrees (not wrapped), saturation and value in 0..1.
    static Color fromHSV(float hue, float saturation, float value);
    // Nearest palette entry by RGB distance; index is left alone when the
    // palette is empty (the result is then opaque black).
    static Color getClosestColor(const Color& target, int& index, const Color* palette, int count);
    // "r g b" with alpha 255, and "r g b a"; each number limited to 0..255,
    // a number the text does not supply reads as 255.
    static Color parseColorFromString(std::string text);
    static Color parseColorFromStringRGBA(const std::string& text);
};

inline const Color Color::Red(255, 0, 0);
inline const Color Color::Green(0, 255, 0);
inline const Color Color::Blue(0, 0, 255);
inline const Color Color::White(255, 255, 255);
inline const Color Color::Black(0, 0, 0);
inline const Color Color::Cyan(0, 255, 255);
inline const Color Color::Yellow(255, 255, 0);
inline const Color Color::Magenta(255, 0, 255);
inline const Color Color::Grey(128, 128, 128);
inline const Color Color::Purple(155, 0, 255);

} // namespace Torvane
