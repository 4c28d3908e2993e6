#pragma once

#include <map>
#include <string>

namespace Rururuvo {

// Percent-escaping (RFC 2396) and query strings of addresses, and the common
// HTML entities. Texts are UTF-8; every escape is of one byte.
class URIQuery {
public:
    using Dictionary = std::map<std::string, std::string>;

    // Keeps the characters RFC 2396 allows in an address (unreserved and
    // reserved), escapes every other byte.
    static std::string encodePercentEscapesPerRFC2396(const std::string& text);
    // The same, leaving the characters of keep as they are and escaping
    // those of escapeAlso too.
    static std::string encodePercentEscapesPerRFC2396ButNot(const std::string& text, const std::string& keep,
                                                            const std::string& escapeAlso);
    // Unescapes first, so an escaped text is not escaped twice.
    static std::string encodePercentEscapesStrictlyPerRFC2396(const std::string& text);
    // A "%" not followed by two hex digits stays as it is.
    static std::string decodeAllPercentEscapes(const std::string& text);

    // "key=value" pairs joined by "&", keys in the dictionary's order.
    static std::string stringWithQueryDictionary(const Dictionary& dictionary);
    // Pieces separated by runs of "&" and ";"; a piece that is not exactly
    // one key and one value is ignored; a later key replaces an earlier one.
    static Dictionary queryDictionary(const std::string& query);

    // &amp; &apos; &quot; &lt; &gt; in one pass, so "&amp;lt;" gives "&lt;".
    static std::string stringByReplacingHTMLEntities(const std::string& text);
};

} // namespace Rururuvo
