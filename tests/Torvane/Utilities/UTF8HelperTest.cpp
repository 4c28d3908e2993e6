/*
 * Checks the UTF-8 decoder at three levels: the length told by a lead byte, the code built from
 * given bytes, and the reading of characters out of a text. Two readers are held to different
 * rules: decodeAt is lenient with stray bytes, while readCharacter also reports whether the
 * sequence was well formed. The cases for the strict reader come from a shared table.
 */
#include "Utilities/UTF8Helper.h"
#include "support/UTF8Cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Torvane;

TEST(UTF8HelperTest, NumCodeBytesByLeadByte)
{
    struct Case {
        unsigned int byte;
        int expected;
    };
    // Only the bit pattern counts here. Continuation bytes and those from F8 up give 0, while C0
    // and F7 still get a length although no well-formed text contains them.
    const Case cases[] = {
        {0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2},
        {0xE0, 3}, {0xE2, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 0}, {0xFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, UTF8Helper::getNumCodeBytes(c.byte)) << std::hex << c.byte;
}

TEST(UTF8HelperTest, DecimalForBytes)
{
    struct Case {
        std::vector<unsigned char> bytes;
        unsigned int expected;
    };
    // The last row has bytes without the continuation mark and still gives 8364, as only their low
    // six bits are used: 2 * 4096 + 2 * 64 + 44.
    const std::vector<Case> cases = {
        {{0x41}, 0x41},
        {{0xC3, 0xA9}, 0xE9},
        {{0xE2, 0x82, 0xAC}, 8364},
        {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600},
        {{0xE2, 0x02, 0x2C}, 8364},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, UTF8Helper::decimalForUTF8Bytes(c.bytes.data(), static_cast<int>(c.bytes.size())));

    const unsigned char five[] = {0xF8, 0x80, 0x80, 0x80, 0x80};
    // Lengths outside one to four have no code, so both five bytes and none give 0.
    EXPECT_EQ(0u, UTF8Helper::decimalForUTF8Bytes(five, 5));
    EXPECT_EQ(0u, UTF8Helper::decimalForUTF8Bytes(five, 0));
}

TEST(UTF8HelperTest, DecodeAtWalksAStringAndStopsAtItsEnd)
{
    struct Case {
        std::string text;
        std::vector<unsigned int> codes;
    };
    const std::vector<Case> cases = {
        {"a\xC3\xA9\xE2\x82\xAC", {'a', 0xE9, 8364}},
        {"\xF0\x9F\x98\x80!", {0x1F600, '!'}},
        // A lead byte claiming more bytes than are left.
        {"ab\xE2\x82", {'a', 'b', 0xFFFD}},
        {"\xF0", {0xFFFD}},
        // Stray continuation and invalid lead bytes stand for themselves.
        {"\x80x\xFF", {0x80, 'x', 0xFF}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned int> codes;
        // decodeAt moves i to the last byte of the character it read, and the loop's own step goes
        // on to the next. For the four-byte character before "!" i goes from 0 to 3, then to 4.
        for (size_t i = 0; i < c.text.size(); ++i)
            codes.push_back(UTF8Helper::decodeAt(c.text, i));
        EXPECT_EQ(c.codes, codes);
    }
}

TEST(UTF8HelperTest, ReadCharacterTakesOnlyWellFormedSequences)
{
    for (const TestSupport::UTF8Case& c : TestSupport::utf8Cases()) {
        // Names the row in the failure output, since the checks below look alike for all rows.
        SCOPED_TRACE(c.what);
        const UTF8Helper::Character character = UTF8Helper::readCharacter(c.bytes, 0);
        EXPECT_EQ(character.valid, c.valid);
        EXPECT_EQ(character.code, c.code);
        EXPECT_EQ(character.length, c.length);
        EXPECT_EQ(UTF8Helper::isWellFormed(c.bytes), c.wellFormed);
    }
    // Read from the middle of a text, a sequence ends with the text.
    const std::string text = "ab\xE2\x82";
    EXPECT_EQ(UTF8Helper::readCharacter(text, 1).code, static_cast<unsigned>('b'));
    // E2 announces three bytes but two are left, so the length covers those two and a caller that
    // adds it lands exactly on the end.
    EXPECT_EQ(UTF8Helper::readCharacter(text, 2).length, 2u);
    EXPECT_TRUE(UTF8Helper::isWellFormed(""));
}
