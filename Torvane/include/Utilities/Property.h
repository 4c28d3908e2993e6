#pragma once

#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Utilities/Color.h"

#include <cstdint>
#include <string>

namespace Torvane {

enum PropertyType : int32_t {
    PT_STRING = 0,
    PT_INT = 1,
    PT_FLOAT = 2,
    PT_VECTOR2 = 3,
    PT_RECT = 4,
    PT_COLOR = 5,
};

// One typed value kept as text. Readers parse only their own kind or
// PT_STRING; any other kind gives the reader's default without parsing.
class Property {
public:
    Property();
    Property(const std::string& value);
    Property(const char* value);
    Property(int value);
    Property(float value);
    Property(const Vector2& value);
    Property(const Rect& value);
    Property(const Color& value);

    void setValue(const std::string& value);
    void setValue(const char* value);
    void setValue(int value);
    void setValue(float value);
    void setValue(const Vector2& value);
    void setValue(const Rect& value);
    void setValue(const Color& value);

    PropertyType getType() const { return mType; }
    const std::string& asString() const { return mValue; }
    int asInt() const;
    float asFloat() const;
    Vector2 asVector2() const;
    // Missing components keep (0, 0, 1, 1).
    Rect asRect() const;
    // Components limited to 0..255; a missing one reads as 255.
    Color asColor() const;

    PropertyType mType;
    std::string mValue;
};

} // namespace Torvane
