// Reads arbitrary bytes character by character with the strict UTF-8 reader:
// every step takes one to four bytes inside the text, a well-formed
// character encodes back to exactly its bytes, and the whole-text check
// agrees with the walk.
#include "Utilities/UTF8Helper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string encoded(unsigned int code)
{
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool allValid = true;
    for (size_t at = 0; at < text.size();) {
        const Torvane::UTF8Helper::Character character = Torvane::UTF8Helper::readCharacter(text, at);
        if (character.length < 1 || character.length > 4 || character.length > text.size() - at)
            std::abort();
        if (character.valid) {
            const bool surrogate = character.code >= 0xD800 && character.code <= 0xDFFF;
            if (surrogate || character.code > 0x10FFFF || encoded(character.code) != text.substr(at, character.length))
                std::abort();
        } else if (character.code != 0xFFFD) {
            std::abort();
        }
        allValid = allValid && character.valid;
        at += character.length;
    }
    if (Torvane::UTF8Helper::isWellFormed(text) != allValid)
        std::abort();
    return 0;
}
