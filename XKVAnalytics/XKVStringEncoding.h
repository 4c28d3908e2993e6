#pragma once

#include <map>
#include <string>

// The percent-encodings the signatures rely on, and the query-string reader.
// Texts are UTF-8; escapes are "%" and two upper-case hexadecimal digits.
class XKVStringEncoding {
public:
    // Letters, digits and "-_.!~*'();@$," stay.
    static std::string encodedURLString(const std::string& text);
    // Letters, digits and "-_.~" stay.
    static std::string encodedURLParameterString(const std::string& text);
    // Pieces between "&" or ";" with exactly one "=" become entries (escapes
    // decoded); other pieces, and pieces with a broken escape, are ignored.
    static std::map<std::string, std::string> queryDictionary(const std::string& query);

private:
    static std::string _encode(const std::string& text, const char* kept);
    static bool _decode(const std::string& text, std::string& out);
};
