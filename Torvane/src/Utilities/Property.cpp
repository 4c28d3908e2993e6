/*
 * Holds one value as text together with a type tag. Each setValue replaces both, and each getter
 * parses the text if the tag is its own type or string, otherwise returning a default. Numbers go
 * through NumberText, so the text does not depend on the locale, and parts of a vector, rectangle
 * or colour are separated by spaces.
 */
#include "Utilities/Property.h"

#include "Utilities/NumberText.h"

namespace Torvane {

Property::Property() : mType(PT_STRING) {}
Property::Property(const std::string& value) : mType(PT_STRING) { setValue(value); }
Property::Property(const char* value) : mType(PT_STRING) { setValue(value); }
Property::Property(int value) : mType(PT_INT) { setValue(value); }
Property::Property(float value) : mType(PT_FLOAT) { setValue(value); }
Property::Property(const Vector2& value) : mType(PT_VECTOR2) { setValue(value); }
Property::Property(const Rect& value) : mType(PT_RECT) { setValue(value); }
Property::Property(const Color& value) : mType(PT_COLOR) { setValue(value); }

void Property::setValue(const std::string& value)
{
    mType = PT_STRING;
    mValue = value;
}

void Property::setValue(const char* value)
{
    mType = PT_STRING;
    // Null is stored as empty text, since assigning a null pointer to a std::string is undefined.
    mValue = value ? value : "";
}

void Property::setValue(int value)
{
    mType = PT_INT;
    mValue = NumberText::format("%d", value);
}

void Property::setValue(float value)
{
    mType = PT_FLOAT;
    // Only six significant digits survive, so 0.1234567 reads back as 0.123457.
    mValue = NumberText::formatFloat(value);
}

void Property::setValue(const Vector2& value)
{
    mType = PT_VECTOR2;
    mValue = NumberText::formatFloat(value.x) + " " + NumberText::formatFloat(value.y);
}

void Property::setValue(const Rect& value)
{
    mType = PT_RECT;
    mValue = NumberText::formatFloat(value.position.x) + " " + NumberText::formatFloat(value.position.y) + " " +
             NumberText::formatFloat(value.size.x) + " " + NumberText::formatFloat(value.size.y);
}

void Property::setValue(const Color& value)
{
    mType = PT_COLOR;
    // The order must match parseColorFromStringRGBA, which asColor uses to read it back.
    mValue = NumberText::format("%d %d %d %d", value.r, value.g, value.b, value.a);
}

int Property::asInt() const
{
    int32_t value = 0;
    // There is no conversion between number types: a float property gives 0 here. A string is read
    // up to its first non-digit, so "12abc" gives 12.
    if (mType == PT_STRING || mType == PT_INT)
        NumberText::scanInts(mValue.c_str(), &value, 1);
    return value;
}

float Property::asFloat() const
{
    float value = 0.0f;
    if (mType == PT_STRING || mType == PT_FLOAT)
        NumberText::scanFloats(mValue.c_str(), &value, 1);
    return value;
}

Vector2 Property::asVector2() const
{
    float v[2] = {0.0f, 0.0f};
    // Text with fewer numbers leaves the rest at 0: "3" gives 3, 0.
    if (mType == PT_STRING || mType == PT_VECTOR2)
        NumberText::scanFloats(mValue.c_str(), v, 2);
    return Vector2(v[0], v[1]);
}

Rect Property::asRect() const
{
    // Defaults to position 0, 0 and size 1, 1; the text "5 6" replaces just the position.
    float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (mType == PT_STRING || mType == PT_RECT)
        NumberText::scanFloats(mValue.c_str(), v, 4);
    return Rect(v[0], v[1], v[2], v[3]);
}

Color Property::asColor() const
{
    // Text without a leading number gives 255 in all four channels.
    if (mType == PT_STRING || mType == PT_COLOR)
        return Color::parseColorFromStringRGBA(mValue);
    return Color::White;
}

} // namespace Torvane
