/*
 * Small text helpers without shared state: they split text, cut file names and paths at the last
 * dot or slash, lower ASCII letters, percent-encode, fill placeholders and print numbers. The two
 * split overloads share one loop, formatString builds on split, and changeExtension builds on
 * removeExtension. The number printers pass a printf-style format to NumberText. Results are new
 * strings, except that the three-argument split appends to the caller's vector.
 */
#include "Utilities/StringHelper.h"

#include "Utilities/NumberText.h"
#include "Utilities/PropertyList.h"

namespace Torvane {

// Appends to parts without clearing it, so pieces from earlier calls stay in front. Empty pieces
// between separators are kept, but a separator at the very end adds none: "a;;b;" split at ';'
// gives "a", "" and "b". An empty text adds nothing.
std::vector<std::string>& StringHelper::split(const std::string& text, char separator,
                                              std::vector<std::string>& parts)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, found - start));
        start = found + 1;
    }
    return parts;
}

std::vector<std::string> StringHelper::split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    split(text, separator, parts);
    return parts;
}

// Only the first '\r' is looked at, and it is cut only when it is the last character: "ab\r"
// becomes "ab", while "a\rb\r" comes back whole.
std::string StringHelper::cleanLineEnding(const std::string& text)
{
    const size_t found = text.find('\r');
    if (found != std::string::npos && found + 1 == text.size())
        return text.substr(0, found);
    return text;
}

// The result keeps the dot, so "a.tar.gz" gives ".gz". A name without a dot comes back whole, not
// empty.
std::string StringHelper::getExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot);
}

std::string StringHelper::removeExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The extension is appended as given, so the caller supplies the dot: "map.txt" with ".bin" gives
// "map.bin".
std::string StringHelper::changeExtension(const std::string& name, const std::string& extension)
{
    return removeExtension(name) + extension;
}

// An empty part counts as contained, since find returns 0 for it.
bool StringHelper::stringContains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The slash stays on the folder part, so joining getPath and removePath of one input gives that
// input back: "a/b.txt" yields "a/" and "b.txt".
std::string StringHelper::getPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string StringHelper::removePath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Trailing slashes are popped one by one until a real component ends the path, which is then cut
// off: "a/b//" gives "a/". Without a slash before the last component nothing is cut, so "a/" gives
// "a".
std::string StringHelper::removeLastPathComponent(const std::string& path)
{
    std::string current = path;
    for (;;) {
        const size_t slash = current.rfind('/');
        if (slash == std::string::npos)
            return current;
        if (slash + 1 < current.size())
            return current.substr(0, slash + 1);
        current.pop_back();
    }
}

// Drops at most one slash on each side of the joint and puts one in: "a/" with "/b" gives "a/b".
// An empty first part gives "/b".
std::string StringHelper::appendPath(const std::string& first, const std::string& second)
{
    std::string head = first;
    if (!head.empty() && head.back() == '/')
        head.pop_back();
    const size_t skip = (!second.empty() && second[0] == '/') ? 1 : 0;
    return head + "/" + second.substr(skip);
}

// Plain ASCII ranges keep the result independent of the locale and leave the bytes of multi-byte
// UTF-8 characters unchanged.
std::string StringHelper::toLower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string StringHelper::percentEncodeQueryValue(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative, and c >> 4 would then index
        // outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

// The character after a '%' picks the first property whose name begins with it. With a property
// "name" holding "Bo", "Hi %n!" splits into "Hi " and "n!" and becomes "Hi Bo!".
std::string StringHelper::formatString(const std::string& format, const PropertyList& properties)
{
    const std::vector<std::string> pieces = split(format, '%');
    const bool startsWithPlaceholder = !format.empty() && format[0] == '%';
    std::string result;
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string piece = pieces[i];
        // A leading '%' or a doubled one leaves an empty piece; skipping it keeps piece[0] below
        // within bounds.
        if (piece.empty())
            continue;
        if (i == 0 && !startsWithPlaceholder) {
            result += piece;
            continue;
        }
        for (const auto& entry : properties) {
            if (!entry.first.empty() && entry.first[0] == piece[0]) {
                result += entry.second.asString();
                // Only the placeholder character goes, so the text behind it survives. Without a
                // matching property the character stays and just the '%' is lost.
                piece.erase(0, 1);
                break;
            }
        }
        result += piece;
    }
    return result;
}

std::string StringHelper::intToStr(int value)
{
    return NumberText::format("%i", value);
}

std::string StringHelper::longToStr(long value)
{
    return NumberText::format("%li", value);
}

std::string StringHelper::uIntToStr(unsigned int value)
{
    return NumberText::format("%u", value);
}

std::string StringHelper::floatToStr(float value, int decimals)
{
    return NumberText::format("%.*f", decimals, static_cast<double>(value));
}

} // namespace Torvane
