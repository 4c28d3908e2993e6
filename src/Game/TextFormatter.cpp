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

} // namespace Rururuvo
