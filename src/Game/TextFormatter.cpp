#include "Game/TextFormatter.h"

namespace Rururuvo {

std::string TextFormatter::format(const std::string& text, const std::vector<Argument>& arguments)
{
    std::string result;
    result.reserve(text.size());
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '%' || i + 1 == text.size()) {
            result += c;
            continue;
        }
        const char kind = text[i + 1];
        if (kind == '%') {
            result += '%';
            ++i;
        } else if ((kind == 's' || kind == 'd') && next < arguments.size()) {
            result += arguments[next++].text();
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

std::string TextFormatter::formatNamed(const std::string& text, const std::map<char, Argument>& named)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '%' || i + 1 == text.size()) {
            result += c;
            continue;
        }
        const char kind = text[i + 1];
        const auto value = named.find(kind);
        if (kind == '%') {
            result += '%';
            ++i;
        } else if (value != named.end()) {
            result += value->second.text();
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace Rururuvo
