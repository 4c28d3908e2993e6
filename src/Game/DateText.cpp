#include "Game/DateText.h"

#include "Utilities/Logger.h"

#include <cstring>
#include <ctime>

namespace Rururuvo {

namespace {

const char kDateFields[] = "aAbBdemHIMpyY%";
const size_t kMaxLength = 512;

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
    char buffer[kMaxLength];
    const size_t written = std::strftime(buffer, sizeof(buffer), format.c_str(), &parts);
    if (written == 0 && !format.empty()) {
        Torvane::Logger::printf("Text", Torvane::Logger::SEVERITY_ERROR,
                                "Date text \"%.40s...\" is too long once dated; shown without the date\n",
                                format.c_str());
        return format;
    }
    return std::string(buffer, written);
}

} // namespace Rururuvo
