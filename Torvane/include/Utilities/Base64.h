#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Torvane {

// RFC 4648 Base64 with "=" padding and no line breaks.
class Base64 {
public:
    static std::string encode(const uint8_t* bytes, size_t length);
    static std::string encode(const std::vector<uint8_t>& bytes);
    static std::string encode(const std::string& bytes);

    // Lenient as property lists and peers write it: white space and "=" are
    // skipped wherever they stand and missing padding is accepted. Any other
    // character outside the alphabet (non-ASCII included), or a single
    // symbol left over at the end, gives none.
    static std::optional<std::vector<uint8_t>> decode(const std::string& text);
};

} // namespace Torvane
