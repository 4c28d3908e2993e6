#pragma once

#include <cstddef>
#include <string>

namespace Torvane {

class UTF8Helper {
public:
    // Length of the sequence this lead byte starts: 1, 2, 3 or 4; 0 for a
    // continuation byte or 0xF8 and above.
    static int getNumCodeBytes(unsigned int firstByte);
    // Code point of `count` (1..4) bytes; other counts give 0. Continuation
    // bytes are not checked.
    static unsigned int decimalForUTF8Bytes(const unsigned char* bytes, int count);
    // Decodes the sequence whose lead byte is at `index` and leaves `index`
    // on its last byte, never past the end of `text`. A byte that starts no
    // sequence stands for itself; a sequence cut short by the end of the
    // text gives U+FFFD. `index` must be inside the text.
    static unsigned int decodeAt(const std::string& text, size_t& index);
};

} // namespace Torvane
