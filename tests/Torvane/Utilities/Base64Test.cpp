/*
 * Pins the text that Base64 encoding gives with no, one and two padding signs, and which loosely
 * formed texts decoding takes or refuses. Decoding goes through a small wrapper that keeps a
 * refusal apart from an empty result.
 */
#include "Utilities/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using Torvane::Base64;

namespace {

std::optional<std::string> decodeText(const std::string& text)
{
    const auto bytes = Base64::decode(text);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

TEST(Base64Test, EncodesWithPadding)
{
    EXPECT_EQ(Base64::encode(std::string()), "");
    EXPECT_EQ(Base64::encode(std::string("a")), "YQ==");
    EXPECT_EQ(Base64::encode(std::string("ab")), "YWI=");
    EXPECT_EQ(Base64::encode(std::string("abc")), "YWJj");
    // High bytes must not be sign-extended: ff fe fd splits into 63, 63, 59, 61, which is "//79",
    // and the leftover fc into 63 and 0, "/A" plus two pads.
    EXPECT_EQ(Base64::encode(std::string("\xff\xfe\xfd\xfc", 4)), "//79/A==");
}

TEST(Base64Test, DecodesLenientlyButRefusesForeignSymbols)
{
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // A lone symbol holds 6 bits, too few for a byte, so "Y" and the fifth symbol of "YWJjZ" are
    // refused, while "YQ" holds 12 and yields one byte.
    const Case cases[] = {
        {"", std::string()},
        {"YWJj", std::string("abc")},
        {"YW Jj", std::string("abc")},
        {"Y\tW\nJ\rj", std::string("abc")},
        {"YQ", std::string("a")},
        {"YQ==", std::string("a")},
        {"Y=Q", std::string("a")},
        {"YWI", std::string("ab")},
        {"Y", std::nullopt},
        {"YWJjZ", std::nullopt},
        {"YW*j", std::nullopt},
        {"YWJj\xc3\xa9", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeText(c.text), c.bytes) << c.text;
}

} // namespace
