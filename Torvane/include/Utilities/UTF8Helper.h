#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

    // One character read strictly: overlong forms, surrogates, code points
    // past U+10FFFF, stray continuation bytes, bytes that start no sequence
    // and sequences cut short are ill-formed.
    struct Character {
        bool valid = false;
        unsigned int code = 0xFFFDu;  // U+FFFD when ill-formed
        // Bytes taken. For an ill-formed sequence, the longest start of a
        // well-formed one (at least one byte): what one U+FFFD stands for,
        // so a reader that goes on after it neither skips good bytes nor
        // stops inside a bad sequence.
        size_t length = 1;
    };
    // The character whose first byte is text[at]; `at` must be inside the text.
    static Character readCharacter(std::string_view text, size_t at);
    // Whether the whole text is well-formed UTF-8.
    static bool isWellFormed(std::string_view text);
};

} // namespace Torvane
