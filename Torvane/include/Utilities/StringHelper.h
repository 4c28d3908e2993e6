#pragma once

#include <string>
#include <vector>

namespace Torvane {

class PropertyList;

// Text, path and number helpers. Inputs are never changed; numbers are
// written in the "C" numeric locale.
class StringHelper {
public:
    static constexpr int mDefaultFloatToStrPrecision = 8;

    // Appends the fields between separators to `parts` (not cleared first).
    // Empty fields are kept except after a final separator; "" gives none.
    static std::vector<std::string>& split(const std::string& text, char separator, std::vector<std::string>& parts);
    static std::vector<std::string> split(const std::string& text, char separator);

    // Drops a carriage return only when it is the first one and the last byte.
    static std::string cleanLineEnding(const std::string& text);

    // Extension helpers work from the last "." anywhere in the name.
    static std::string getExtension(const std::string& name);
    static std::string removeExtension(const std::string& name);
    static std::string changeExtension(const std::string& name, const std::string& extension);

    static bool stringContains(const std::string& text, const std::string& part);

    static std::string getPath(const std::string& path);
    static std::string removePath(const std::string& path);
    static std::string removeLastPathComponent(const std::string& path);
    static std::string appendPath(const std::string& first, const std::string& second);

    static std::string toLower(const std::string& text);
    // A value for an address's query: letters, digits and "-_.~" stay, every
    // other byte is percent-escaped, so a value cannot add parameters.
    static std::string percentEncodeQueryValue(const std::string& text);

    // "%" followed by one character is replaced by the text of the first
    // property (in key order) whose key starts with that character. The
    // format is never handed to printf.
    static std::string formatString(const std::string& format, const PropertyList& properties);

    static std::string intToStr(int value);
    static std::string longToStr(long value);
    static std::string uIntToStr(unsigned int value);
    // Fixed notation with exactly `decimals` digits after the point.
    static std::string floatToStr(float value, int decimals);
};

} // namespace Torvane
