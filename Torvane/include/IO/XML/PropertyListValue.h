#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Torvane {

// One value of an XML property list. Dictionaries keep their entries in
// document order (the order a peer wrote them); keys are unique.
class PropertyListValue {
public:
    enum class Type { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };
    using Array = std::vector<PropertyListValue>;
    using Entry = std::pair<std::string, PropertyListValue>;
    using Dictionary = std::vector<Entry>;

    PropertyListValue() = default;
    PropertyListValue(const char* text) : mType(Type::String), mText(text) {}
    PropertyListValue(std::string text) : mType(Type::String), mText(std::move(text)) {}
    PropertyListValue(int64_t value) : mType(Type::Integer), mInteger(value) {}
    PropertyListValue(int value) : PropertyListValue(static_cast<int64_t>(value)) {}
    PropertyListValue(double value) : mType(Type::Real), mReal(value) {}
    PropertyListValue(bool value) : mType(Type::Boolean), mBoolean(value) {}
    PropertyListValue(std::vector<uint8_t> bytes) : mType(Type::Data), mBytes(std::move(bytes)) {}

    static PropertyListValue makeArray() { return PropertyListValue(Type::Array); }
    static PropertyListValue makeDictionary() { return PropertyListValue(Type::Dictionary); }
    // ISO 8601 text as the list carries it.
    static PropertyListValue makeDate(std::string isoText);

    Type type() const { return mType; }
    bool isString() const { return mType == Type::String; }
    bool isDictionary() const { return mType == Type::Dictionary; }

    // The text of a string or a date; empty for other types.
    const std::string& text() const { return mText; }
    int64_t integer() const { return mInteger; }
    double real() const { return mReal; }
    bool boolean() const { return mBoolean; }
    const std::vector<uint8_t>& bytes() const { return mBytes; }
    const Array& array() const { return mArray; }
    Array& array() { return mArray; }
    const Dictionary& dictionary() const { return mDictionary; }

    // Dictionary access: null when absent or when this is no dictionary.
    const PropertyListValue* find(const std::string& key) const;
    // Replaces an entry of that key in place, else appends; turns this into
    // a dictionary when it is not one.
    void set(const std::string& key, PropertyListValue value);

private:
    explicit PropertyListValue(Type type) : mType(type) {}

    Type mType = Type::String;
    std::string mText;
    int64_t mInteger = 0;
    double mReal = 0.0;
    bool mBoolean = false;
    std::vector<uint8_t> mBytes;
    Array mArray;
    Dictionary mDictionary;
};

} // namespace Torvane
