/*
 * A shared table of UTF-8 samples with the result expected from decoding the first character and
 * from checking the whole text. Valid samples sit at the edges of each encoded length and of the
 * surrogate gap; ill-formed ones cover overlong, out-of-range, stray and truncated sequences.
 */
#pragma once

#include <string>
#include <vector>

namespace TestSupport {

// The kinds of UTF-8 sequence the engine's strict reader tells apart: one
// table for the reader and for the code that reads or checks text with it.
struct UTF8Case {
    // A \x escape swallows every hex digit after it, so a following plain character must not be
    // one: "z" works after C3, "A" would not.
    std::string bytes;
    const char* what;
    // Can differ from wellFormed: "A" followed by E2 82 starts with a good character, yet the text
    // as a whole is bad.
    bool valid;          // the first character is well-formed
    // For C3 A9: the low five bits of C3 give 3, the low six of A9 give 0x29, and 3 * 64 + 0x29 =
    // 0xE9.
    unsigned int code;   // its code point; U+FFFD when it is not
    // An ill-formed start takes the bytes that could still begin a valid sequence. F0 9F C3 A9
    // takes 2, as C3 cannot continue it and starts a new character; E0 80 AF takes 1, as 80 may
    // not follow E0.
    size_t length;       // the bytes it takes (one U+FFFD's worth when ill-formed)
    bool wellFormed;     // the whole text is
};

inline const std::vector<UTF8Case>& utf8Cases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<UTF8Case> cases = {
        {"A", "one byte", true, 0x41, 1, true},
        {"\x7F", "the last one-byte form", true, 0x7F, 1, true},
        {"\xC2\x80", "the first two-byte form", true, 0x80, 2, true},
        {"\xC3\xA9", "e acute", true, 0xE9, 2, true},
        {"\xDF\xBF", "the last two-byte form", true, 0x7FF, 2, true},
        {"\xE0\xA0\x80", "the first three-byte form", true, 0x800, 3, true},
        {"\xE2\x82\xAC", "euro sign", true, 0x20AC, 3, true},
        {"\xED\x9F\xBF", "just below the surrogates", true, 0xD7FF, 3, true},
        {"\xEE\x80\x80", "just above the surrogates", true, 0xE000, 3, true},
        {"\xEF\xBF\xBF", "the last three-byte form", true, 0xFFFF, 3, true},
        {"\xF0\x90\x80\x80", "the first four-byte form", true, 0x10000, 4, true},
        {"\xF0\x9F\x98\x80", "an emoji", true, 0x1F600, 4, true},
        {"\xF4\x8F\xBF\xBF", "the last code point", true, 0x10FFFF, 4, true},
        {"\xC3\xA9z", "followed by more", true, 0xE9, 2, true},

        {"\xC0\xAF", "overlong slash, two bytes", false, 0xFFFD, 1, false},
        {"\xC1\xBF", "overlong, two bytes", false, 0xFFFD, 1, false},
        {"\xE0\x80\xAF", "overlong slash, three bytes", false, 0xFFFD, 1, false},
        {"\xE0\x9F\xBF", "overlong, three bytes", false, 0xFFFD, 1, false},
        {"\xF0\x80\x80\xAF", "overlong slash, four bytes", false, 0xFFFD, 1, false},
        {"\xF0\x8F\xBF\xBF", "overlong, four bytes", false, 0xFFFD, 1, false},
        {"\xED\xA0\x80", "the first surrogate", false, 0xFFFD, 1, false},
        {"\xED\xBF\xBF", "the last surrogate", false, 0xFFFD, 1, false},
        {"\xF4\x90\x80\x80", "just past U+10FFFF", false, 0xFFFD, 1, false},
        {"\xF5\x80\x80\x80", "a lead byte only past U+10FFFF", false, 0xFFFD, 1, false},
        {"\xF8\x88\x80\x80\x80", "an old five-byte form", false, 0xFFFD, 1, false},
        {"\xFF", "never in UTF-8", false, 0xFFFD, 1, false},
        {"\x80", "a stray continuation byte", false, 0xFFFD, 1, false},
        {"\xBF\x80", "stray continuation bytes", false, 0xFFFD, 1, false},
        {"\xC3", "two-byte form cut short", false, 0xFFFD, 1, false},
        {"\xC3z", "two-byte form cut short before ASCII", false, 0xFFFD, 1, false},
        {"\xE2\x82", "three-byte form cut short", false, 0xFFFD, 2, false},
        {"\xE2\x82z", "three-byte form cut short before ASCII", false, 0xFFFD, 2, false},
        {"\xF0\x9F\x98", "four-byte form cut short", false, 0xFFFD, 3, false},
        {"\xF0\x9F\xC3\xA9", "four-byte form cut short by a new character", false, 0xFFFD, 2, false},
        {"A\xE2\x82", "ASCII, then a sequence cut short", true, 0x41, 1, false},
    };
    return cases;
}

} // namespace TestSupport
