#include "Utilities/Logger.h"

#include "Utilities/Assert.h"

#include <cstdarg>
#include <cstdio>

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
    std::fprintf(stderr, "[%s] %s:", channel, severityToString(severity));
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

} // namespace Torvane
