#pragma once

#include <map>
#include <string>
#include <vector>

namespace Rururuvo {

// Fills translated texts with values. The text is never handed to printf or
// strftime: "%s" and "%d" take the next argument, "%%" gives "%", and any
// other placeholder, or one without an argument left, stays as written.
class TextFormatter {
public:
    class Argument {
    public:
        Argument(int value) : mText(std::to_string(value)) {}
        Argument(long long value) : mText(std::to_string(value)) {}
        Argument(const char* value) : mText(value ? value : "") {}
        Argument(std::string value) : mText(std::move(value)) {}

        const std::string& text() const { return mText; }

    private:
        std::string mText;
    };

    TextFormatter() = delete;

    static std::string format(const std::string& text, const std::vector<Argument>& arguments);
    // Texts whose values are named by a letter ("%L", "%N"): each "%" and a
    // letter of the map take that value wherever they stand; "%%" gives "%";
    // any other placeholder stays as written.
    static std::string formatNamed(const std::string& text, const std::map<char, Argument>& named);
};

} // namespace Rururuvo
