/*
 * Converts bytes to Base64 text and back. encode packs three bytes into a 24-bit number and reads
 * it out as four 6-bit symbols, padding a short last group with '='. decode gathers symbols into
 * the same 24-bit groups, passes over whitespace and padding, and returns nullopt for other
 * foreign characters.
 */
#include "Utilities/Base64.h"

namespace Torvane {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The offsets must follow the order of kAlphabet: 'a' is 26, '0' is 52. -1 marks a character
// outside it.
int symbolValue(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool skipped(unsigned char c)
{
    // Because '=' is skipped like whitespace, padding is optional: "TQ" and "TQ==" decode alike.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '=';
}

} // namespace

std::string Base64::encode(const uint8_t* bytes, size_t length)
{
    std::string out;
    // Four symbols for each started group of three bytes: 4 bytes give 8.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < length; i += 3) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte fills two symbols, the second padded with zero bits: 'M' (77) gives 19 and 16, so
    // "TQ==".
    if (i + 1 == length) {
        const uint32_t v = uint32_t(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == length) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string Base64::encode(const std::vector<uint8_t>& bytes)
{
    return encode(bytes.data(), bytes.size());
}

std::string Base64::encode(const std::string& bytes)
{
    return encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::optional<std::vector<uint8_t>> Base64::decode(const std::string& text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t accumulator = 0;
    int symbols = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (skipped(c))
            continue;
        const int value = symbolValue(c);
        if (value < 0)
            return std::nullopt;
        accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
        if (++symbols == 4) {
            out.push_back(static_cast<uint8_t>(accumulator >> 16));
            out.push_back(static_cast<uint8_t>(accumulator >> 8));
            out.push_back(static_cast<uint8_t>(accumulator));
            accumulator = 0;
            symbols = 0;
        }
    }
    // A lone symbol carries 6 bits, too few for a byte.
    if (symbols == 1)
        return std::nullopt;
    // Two symbols hold 12 bits, of which the low 4 are filler: 19 and 16 make 1232, and 1232 >> 4
    // is 77. Three symbols hold 18 bits with 2 of filler.
    if (symbols == 2) {
        out.push_back(static_cast<uint8_t>(accumulator >> 4));
    } else if (symbols == 3) {
        out.push_back(static_cast<uint8_t>(accumulator >> 10));
        out.push_back(static_cast<uint8_t>(accumulator >> 2));
    }
    return out;
}

} // namespace Torvane
