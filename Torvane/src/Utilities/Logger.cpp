#include "Utilities/Logger.h"

#include "Utilities/Assert.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace Torvane {

int32_t Logger::mMinimalSeverityToLog = 0;

const char* Logger::severityToString(Severity severity)
{
    static const char* const kNames[] = {"VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
    const int idx = static_cast<int>(severity);
    TORVANE_ASSERT("Torvane/src/Utilities/Logger", 0 <= idx && idx <= 5 && "Unknown severity");
    return kNames[idx];
}

void Logger::printf(const char* channel, Severity severity, const char* format, ...)
{
    if (static_cast<int32_t>(severity) < mMinimalSeverityToLog)
        return;
    const char* name = severityToString(severity);
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    // Workers log too: prefix and text leave in one write, which the stream
    // keeps whole, so another thread's message never lands between them.
    std::fprintf(stderr, "[%s] %s:%s", channel, name, text.data());
}

} // namespace Torvane
