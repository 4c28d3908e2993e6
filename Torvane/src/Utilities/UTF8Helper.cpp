/*
 * Decodes UTF-8 in a lenient and a strict way. decodeAt takes the length from the lead byte
 * through getNumCodeBytes and joins the bits in decimalForUTF8Bytes without checking the
 * continuation bytes. readCharacter checks each byte and reports validity, length and code point,
 * and isWellFormed steps through a text with it until one character fails. No state is kept, and
 * both decoders need a position inside the text.
 */
#include "Utilities/UTF8Helper.h"

#include "Utilities/Assert.h"

namespace Torvane {

// Judges the low eight bits alone: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4.
// Continuation bytes (0x80 to 0xBF) and values from 0xF8 up give 0.
int UTF8Helper::getNumCodeBytes(unsigned int firstByte)
{
    const unsigned int byte = firstByte & 0xFFu;
    if ((byte & 0x80u) == 0)
        return 1;
    if ((byte & 0xE0u) == 0xC0u)
        return 2;
    if ((byte & 0xF0u) == 0xE0u)
        return 3;
    if ((byte & 0xF8u) == 0xF0u)
        return 4;
    return 0;
}

unsigned int UTF8Helper::decimalForUTF8Bytes(const unsigned char* bytes, int count)
{
    // Indexed by count, it strips the length marker from the lead byte. For 0xC3 0xA9 the code is
    // 0x03 << 6 | 0x29, which is 0xE9.
    static const unsigned int kLeadMask[] = {0, 0xFFu, 0x1Fu, 0x0Fu, 0x07u};
    if (count < 1 || count > 4 || !bytes)
        return 0;
    unsigned int code = bytes[0] & kLeadMask[count];
    for (int i = 1; i < count; ++i)
        code = (code << 6) | (bytes[i] & 0x3Fu);
    return code;
}

// Leaves index on the last byte consumed, not behind it, so a calling loop still has to advance by
// one.
unsigned int UTF8Helper::decodeAt(const std::string& text, size_t& index)
{
    TORVANE_ASSERT("Torvane/src/Utilities/UTF8Helper", index < text.size());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data()) + index;
    const int count = getNumCodeBytes(bytes[0]);
    if (count < 2)
        return bytes[0];
    const size_t available = text.size() - index;
    // A sequence cut off by the end of the text uses up the rest and yields U+FFFD, the
    // replacement character.
    if (static_cast<size_t>(count) > available) {
        index = text.size() - 1;
        return 0xFFFDu;
    }
    index += static_cast<size_t>(count) - 1;
    return decimalForUTF8Bytes(bytes, count);
}

UTF8Helper::Character UTF8Helper::readCharacter(std::string_view text, size_t at)
{
    TORVANE_ASSERT("Torvane/src/Utilities/UTF8Helper", at < text.size());
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned int lead = byte(at);
    Character character;
    if (lead < 0x80u) {
        character.valid = true;
        character.code = lead;
        return character;
    }
    // The ranges of Unicode's table of well-formed sequences: the second byte's
    // range excludes overlong forms, surrogates and code points past U+10FFFF.
    size_t count = 0;
    unsigned int low = 0x80u, high = 0xBFu;
    if (lead >= 0xC2u && lead <= 0xDFu) {
        count = 2;
    } else if (lead >= 0xE0u && lead <= 0xEFu) {
        count = 3;
        low = lead == 0xE0u ? 0xA0u : 0x80u;
        high = lead == 0xEDu ? 0x9Fu : 0xBFu;
    } else if (lead >= 0xF0u && lead <= 0xF4u) {
        count = 4;
        low = lead == 0xF0u ? 0x90u : 0x80u;
        high = lead == 0xF4u ? 0x8Fu : 0xBFu;
    } else {
        return character;
    }
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    unsigned int code = lead & (0x7Fu >> count);
    for (size_t i = 1; i < count; ++i) {
        const bool fits = at + i < text.size() && byte(at + i) >= (i == 1 ? low : 0x80u) &&
                          byte(at + i) <= (i == 1 ? high : 0xBFu);
        if (!fits) {
            // Counts the lead byte and the continuation bytes that fitted, so reading can resume
            // at the byte that broke the sequence: 0xE2 0x82 0x41 gives 2.
            character.length = i;
            return character;
        }
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    character.valid = true;
    character.code = code;
    character.length = count;
    return character;
}

bool UTF8Helper::isWellFormed(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        const Character character = readCharacter(text, at);
        if (!character.valid)
            return false;
        at += character.length;
    }
    return true;
}

} // namespace Torvane
