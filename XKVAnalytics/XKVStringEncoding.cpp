/*
 * Escapes text byte by byte for URLs and takes query strings apart again. Both public encoders
 * share one loop and differ only in the punctuation they keep: "a/b@c" becomes "a%2Fb@c" in the
 * first and "a%2Fb%40c" in the second. The query reader splits first and decodes afterwards, so an
 * escaped "&" or "=" inside a value does not cut it.
 */
#include "XKVStringEncoding.h"

#include <cstring>

namespace {

bool isAlphanumeric(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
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

std::string XKVStringEncoding::_encode(const std::string& text, const char* kept)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // strchr also finds the terminator of the kept list, so without the zero test a NUL byte
        // would pass unescaped instead of becoming "%00".
        if (isAlphanumeric(c) || (c != 0 && std::strchr(kept, c) != nullptr)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string XKVStringEncoding::encodedURLString(const std::string& text)
{
    return _encode(text, "-_.!~*'();@$,");
}

std::string XKVStringEncoding::encodedURLParameterString(const std::string& text)
{
    return _encode(text, "-_.~");
}

bool XKVStringEncoding::_decode(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow the "%": "%41" gives 4 * 16 + 1 = 65, "A", while "%4" fails. On
        // failure out may hold a decoded beginning, which the caller drops.
        if (i + 2 >= text.size())
            return false;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::map<std::string, std::string> XKVStringEncoding::queryDictionary(const std::string& query)
{
    std::map<std::string, std::string> entries;
    size_t start = 0;
    while (start <= query.size()) {
        const size_t end = query.find_first_of("&;", start);
        const std::string piece = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t equals = piece.find('=');
        // "a=" gives an empty value, and "a=b=c" is skipped. When a key comes twice, the later
        // value wins.
        if (equals != std::string::npos && piece.find('=', equals + 1) == std::string::npos) {
            std::string key, value;
            if (_decode(piece.substr(0, equals), key) && _decode(piece.substr(equals + 1), value))
                entries[key] = value;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return entries;
}
