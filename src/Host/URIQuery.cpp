/*
 * Escapes and unescapes address text, converts between query strings and dictionaries, and
 * replaces a few HTML entities. The encoders all end in encodePercentEscapesPerRFC2396ButNot,
 * which decides byte by byte. The two query methods mirror each other: one escapes the delimiters
 * inside keys and values, so that the other can split on bare delimiters first and decode
 * afterwards. No state is kept between calls, and malformed input is copied through or ignored
 * rather than reported.
 */
#include "Host/URIQuery.h"

#include <cstring>

namespace Rururuvo {

namespace {

constexpr const char* kMarks = "-_.!~*'()";
constexpr const char* kReserved = ";/?:@&=+$,";
// A value holding any of these would split its pair or add one.
constexpr const char* kQueryDelimiters = "+=;&";

bool isAlphaNumeric(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool contains(const std::string& set, unsigned char c)
{
    return c != 0 && set.find(static_cast<char>(c)) != std::string::npos;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string URIQuery::encodePercentEscapesPerRFC2396(const std::string& text)
{
    return encodePercentEscapesPerRFC2396ButNot(text, "", "");
}

std::string URIQuery::encodePercentEscapesPerRFC2396ButNot(const std::string& text, const std::string& keep,
                                                           const std::string& escapeAlso)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Made unsigned so that bytes of 0x80 and above give a table index from 0 to 15 below; a
        // negative char would index before the table.
        const auto c = static_cast<unsigned char>(ch);
        const bool legal = isAlphaNumeric(c) || std::strchr(kMarks, c) != nullptr ||
                           std::strchr(kReserved, c) != nullptr;
        // keep wins over escapeAlso: a character in both stays as it is.
        if (contains(keep, c) || (legal && !contains(escapeAlso, c))) {
            out += ch;
        } else {
            out += '%';
            // High four bits first: a space, 0x20, becomes "%20", and the byte 0xC3 becomes "%C3".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string URIQuery::encodePercentEscapesStrictlyPerRFC2396(const std::string& text)
{
    // "%" is itself escaped by the encoder, so without decoding first "a%20b" would become
    // "a%2520b"; this way it comes back as "a%20b".
    return encodePercentEscapesPerRFC2396(decodeAllPercentEscapes(text));
}

std::string URIQuery::decodeAllPercentEscapes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: "%41" at the very end still decodes, "%4" is
        // copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // Skips the two digits, and the loop steps over the "%". Decoded bytes are not
                // looked at again, so "%2541" gives "%41" and not "A".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string URIQuery::stringWithQueryDictionary(const Dictionary& dictionary)
{
    std::string out;
    for (const auto& [key, value] : dictionary) {
        // Each pair adds at least its "=", so out is empty only before the first pair, even when
        // that pair's key and value are empty.
        if (!out.empty())
            out += '&';
        // A value "a=b&c" is written as "a%3Db%26c", so it cannot be taken for a second pair when
        // the string is read back.
        out += encodePercentEscapesPerRFC2396ButNot(key, "", kQueryDelimiters);
        out += '=';
        out += encodePercentEscapesPerRFC2396ButNot(value, "", kQueryDelimiters);
    }
    return out;
}

URIQuery::Dictionary URIQuery::queryDictionary(const std::string& query)
{
    Dictionary entries;
    size_t position = 0;
    while (position < query.size()) {
        const size_t end = query.find_first_of("&;", position);
        const std::string piece = query.substr(position, end == std::string::npos ? std::string::npos : end - position);
        const size_t equals = piece.find('=');
        // Exactly one "=" is required: "a" and "a=1=2" are ignored, while "a=" stores an empty
        // value. Decoding comes after the split, so an escaped "%26" or "%3D" stays part of its
        // text.
        if (equals != std::string::npos && piece.find('=', equals + 1) == std::string::npos)
            entries[decodeAllPercentEscapes(piece.substr(0, equals))] = decodeAllPercentEscapes(piece.substr(equals + 1));
        if (end == std::string::npos)
            break;
        // Skips a whole run of separators: in "a=1&&b=2" the first piece ends at 3 and the next
        // one starts at 5.
        position = query.find_first_not_of("&;", end);
        if (position == std::string::npos)
            break;
    }
    return entries;
}

std::string URIQuery::stringByReplacingHTMLEntities(const std::string& text)
{
    static const struct {
        const char* entity;
        char replacement;
    } kEntities[] = {{"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& entity : kEntities) {
                const size_t length = std::strlen(entity.entity);
                // Near the end of the text compare sees only the characters left, so a cut-off
                // "&am" matches nothing and is copied.
                if (text.compare(i, length, entity.entity) == 0) {
                    out += entity.replacement;
                    i += length;
                    replaced = true;
                    break;
                }
            }
        }
        // An "&" that starts no known entity is copied like other characters, and i moves on by
        // one, so the loop always advances.
        if (!replaced)
            out += text[i++];
    }
    return out;
}

} // namespace Rururuvo
