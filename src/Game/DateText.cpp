#include "Game/DateText.h"

#include "Text/TextManager.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace Rururuvo {

namespace {

const char kDateFields[] = "aAbBdemHIMpyY%";
const size_t kMaxLength = 512;
const char* const kNoBreakSpace = "\xC2\xA0";

// The month's name from the text table ("MONTH_1" to "MONTH_12"), so that a
// translated date never shows the C library's English; empty when the table
// has none.
std::string monthName(int month)
{
    const std::string key = "MONTH_" + std::to_string(month + 1);
    const auto table = Torvane::TextManager::mDictionary.find(Torvane::TextManager::mCurrentLanguage);
    if (table == Torvane::TextManager::mDictionary.end())
        return std::string();
    const auto text = table->second.find(key);
    return text == table->second.end() ? std::string() : text->second;
}

// %B and %b become the month's name from the text table; a "%" inside the
// name is doubled so the library prints it as written.
std::string withMonthNames(const std::string& format, int month)
{
    std::string name = monthName(month);
    if (name.empty())
        return format;
    std::string escaped;
    for (char c : name) {
        escaped += c;
        if (c == '%')
            escaped += '%';
    }
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 'B' || format[i + 1] == 'b')
                out += escaped;
            else
                out.append(format, i, 2);
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// The spaces between the format's first date field and its last become
// no-break spaces, so that a line never parts a day from its month
// ("21 / June").
std::string heldTogether(const std::string& format)
{
    size_t first = std::string::npos;
    size_t last = std::string::npos;
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (format[i + 1] != '%') {
            first = std::min(first, i);
            last = i + 1;
        }
        ++i;
    }
    if (first == std::string::npos)
        return format;
    std::string out = format.substr(0, first);
    for (size_t i = first; i < format.size(); ++i) {
        if (i < last && format[i] == ' ')
            out += kNoBreakSpace;
        else
            out += format[i];
    }
    return out;
}

} // namespace

bool DateText::isSafeFormat(const std::string& format)
{
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 >= format.size() || !std::strchr(kDateFields, format[i + 1]) || format[i + 1] == '\0')
            return false;
        ++i;
    }
    return true;
}

std::string DateText::format(const std::string& format, long long unixTime)
{
    if (!isSafeFormat(format)) {
        Torvane::Logger::printf("Text", Torvane::Logger::SEVERITY_ERROR,
                                "Date text \"%s\" holds a field other than a plain date; shown without the date\n",
                                format.c_str());
        return format;
    }
    const std::time_t time = static_cast<std::time_t>(unixTime);
    std::tm parts{};
    if (!gmtime_r(&time, &parts))
        return format;
    const std::string named = withMonthNames(heldTogether(format), parts.tm_mon);
    char buffer[kMaxLength];
    const size_t written = std::strftime(buffer, sizeof(buffer), named.c_str(), &parts);
    if (written == 0 && !named.empty()) {
        Torvane::Logger::printf("Text", Torvane::Logger::SEVERITY_ERROR,
                                "Date text \"%.40s...\" is too long once dated; shown without the date\n",
                                format.c_str());
        return format;
    }
    return std::string(buffer, written);
}

} // namespace Rururuvo
