#pragma once

#include <string>

namespace Rururuvo {

// A value of an address's query, percent-encoded: only letters, digits and
// "-_.~" stay as they are, so a text the player's data or a translation
// supplies cannot add parameters of its own.
inline std::string percentEncodedQueryValue(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

} // namespace Rururuvo
