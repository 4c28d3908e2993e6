#include "Game/TextFormatter.h"

#include <initializer_list>

namespace Rururuvo {

namespace {

// A sentence that ends in a full-width mark (Chinese and Japanese) is
// followed by no space: the mark holds the room a space would.
bool endsWithFullWidthStop(const std::string& text)
{
    for (const char* mark : {"\u3002", "\uFF01", "\uFF1F"}) {
        const std::string end(mark);
        if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
            return true;
    }
    return false;
}

// Copies text, turning "%%" into "%" and each "%<letter>" into what fill gives
// for it; a letter fill has no value for stays as written. The text's spaces
// after a value that ends a sentence in a full-width mark are left out, so a
// sentence joins the next by the rule of the value's language whatever the
// text around it was written for.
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
            if (endsWithFullWidthStop(result))
                while (i + 1 < text.size() && text[i + 1] == ' ')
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
