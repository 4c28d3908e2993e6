#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One field of an analytics post: text, an integer, or bytes (sent as a file
// part and left out of signatures).
class XKVPostValue {
public:
    enum class Kind { Text, Integer, Bytes };

    XKVPostValue() = default;
    XKVPostValue(const char* text) : mText(text) {}
    XKVPostValue(std::string text) : mText(std::move(text)) {}
    XKVPostValue(int64_t value) : mKind(Kind::Integer), mInteger(value) {}
    XKVPostValue(int value) : XKVPostValue(static_cast<int64_t>(value)) {}
    XKVPostValue(std::vector<uint8_t> bytes) : mKind(Kind::Bytes), mBytes(std::move(bytes)) {}

    Kind kind() const { return mKind; }
    bool isBytes() const { return mKind == Kind::Bytes; }
    // The printed text: the text itself, or the integer in decimal.
    std::string printed() const { return mKind == Kind::Integer ? std::to_string(mInteger) : mText; }
    int64_t integer() const { return mInteger; }
    const std::vector<uint8_t>& bytes() const { return mBytes; }

    bool operator==(const XKVPostValue& other) const
    {
        return mKind == other.mKind && mText == other.mText && mInteger == other.mInteger && mBytes == other.mBytes;
    }

private:
    Kind mKind = Kind::Text;
    std::string mText;
    int64_t mInteger = 0;
    std::vector<uint8_t> mBytes;
};

// Keys in ascending byte order, which is also the order the signatures need.
using XKVPostMap = std::map<std::string, XKVPostValue>;
