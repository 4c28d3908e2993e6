#pragma once

#include <cmath>

namespace Torvane {

// Two floats with the usual 2-D arithmetic. Constexpr so that the named
// constants are constant-initialised and safe to use from other statics.
struct Vector2 {
    float x;
    float y;

    constexpr Vector2() : x(0.0f), y(0.0f) {}
    constexpr Vector2(float inX, float inY) : x(inX), y(inY) {}

    static const Vector2 Zero;
    static const Vector2 One;

    constexpr Vector2 operator+(const Vector2& o) const { return Vector2(x + o.x, y + o.y); }
    constexpr Vector2 operator-(const Vector2& o) const { return Vector2(x - o.x, y - o.y); }
    constexpr Vector2 operator-() const { return Vector2(-x, -y); }
    constexpr Vector2 operator*(float s) const { return Vector2(x * s, y * s); }
    constexpr Vector2 operator/(float s) const { return Vector2(x / s, y / s); }
    // Per-axis product and quotient (scales, screen-size conversions).
    constexpr Vector2 operator*(const Vector2& o) const { return Vector2(x * o.x, y * o.y); }
    constexpr Vector2 operator/(const Vector2& o) const { return Vector2(x / o.x, y / o.y); }

    Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2& operator/=(float s) { x /= s; y /= s; return *this; }

    constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }

    constexpr float dot(const Vector2& o) const { return x * o.x + y * o.y; }
    constexpr float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(lengthSquared()); }
    float distance(const Vector2& o) const { return (*this - o).length(); }

    // Makes this vector unit length and returns its former length. A zero
    // vector is left as it is rather than turned into NaNs.
    float normalise()
    {
        const float len = length();
        if (len > 0.0f) {
            x /= len;
            y /= len;
        }
        return len;
    }

    // Turned counter-clockwise by angle radians (in a y-up frame).
    Vector2 rotated(float angle) const
    {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        return Vector2(x * c - y * s, x * s + y * c);
    }

    Vector2 normalised() const
    {
        Vector2 v(*this);
        v.normalise();
        return v;
    }

    static constexpr Vector2 lerp(const Vector2& a, const Vector2& b, float t)
    {
        return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
};

inline constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }

inline const Vector2 Vector2::Zero(0.0f, 0.0f);
inline const Vector2 Vector2::One(1.0f, 1.0f);

} // namespace Torvane
