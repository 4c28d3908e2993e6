#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace Torvane {

enum class CurveContinuity : uint32_t {
    Smooth = 0,
    Step = 1,
};

// Six 32-bit words, stored exactly like this (24 bytes, little-endian) in
// binary curve collections. Bezier keys keep their handles in words 2..5:
// the left handle in the tangent words, the right handle in the last two.
struct CurveKey {
    float position = 0.0f;
    float value = 0.0f;
    float tangentIn = 0.0f;
    float tangentOut = 0.0f;
    CurveContinuity continuity = CurveContinuity::Smooth;
    uint32_t unused = 0;

    float getLeftHandleX() const { return tangentIn; }
    float getLeftHandleY() const { return tangentOut; }
    float getRightHandleX() const
    {
        uint32_t word;
        std::memcpy(&word, &continuity, sizeof(word));
        return _wordAsFloat(word);
    }
    float getRightHandleY() const { return _wordAsFloat(unused); }
    void setLeftHandle(float x, float y)
    {
        tangentIn = x;
        tangentOut = y;
    }
    void setRightHandle(float x, float y)
    {
        std::memcpy(&continuity, &x, sizeof(float));
        std::memcpy(&unused, &y, sizeof(float));
    }

    // "Step" is a step; every other word is smooth.
    static CurveContinuity curveContinuityFromString(const std::string& word);

private:
    static float _wordAsFloat(uint32_t word)
    {
        float f;
        std::memcpy(&f, &word, sizeof(float));
        return f;
    }
};

static_assert(sizeof(CurveKey) == 24, "curve keys are stored as six 32-bit words");

} // namespace Torvane
