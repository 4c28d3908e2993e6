#include "Game/TextFormatter.h"

namespace Rururuvo {

namespace {

// Copies text, turning "%%" into "%" and each "%<letter>" into what fill gives
// for it; a letter fill has no value for stays as written.
template <typename Fill>
std::string substitute(const std::string& text, Fill fill)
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
        if (kind == '%') {
            result += '%';
            ++i;
        } else if (fill(kind, result)) {
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace

std::string TextFormatter::format(const std::string& text, const std::vector<Argument>& arguments)
{
    size_t next = 0;
    return substitute(text, [&](char kind, std::string& out) {
        if ((kind != 's' && kind != 'd') || next >= arguments.size())
            return false;
        out += arguments[next++].text();
        return true;
    });
}

std::string TextFormatter::formatNamed(const std::string& text, const std::map<char, Argument>& named)
{
    return substitute(text, [&](char kind, std::string& out) {
        const auto value = named.find(kind);
        if (value == named.end())
            return false;
        out += value->second.text();
        return true;
    });
}

} // namespace Rururuvo
