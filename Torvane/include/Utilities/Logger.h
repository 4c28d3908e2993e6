#pragma once

#include <cstdint>

namespace Torvane {

// The one diagnostic channel of the engine and the game. Lines go to standard
// error as "[channel] SEVERITY:" followed by the caller's text.
class Logger {
public:
    enum Severity : int32_t {
        SEVERITY_VERBOSE = 0,
        SEVERITY_DEBUG = 1,
        SEVERITY_INFO = 2,
        SEVERITY_WARN = 3,
        SEVERITY_ERROR = 4,
        SEVERITY_FATAL = 5,
    };

    // Messages below this severity are dropped. 0 at start: everything prints.
    static int32_t mMinimalSeverityToLog;

    // Any thread. The prefix and the text go out in one write; nothing is
    // appended, so a message without a line end is continued by the next one.
    static void printf(const char* channel, Severity severity, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    static const char* severityToString(Severity severity);
};

} // namespace Torvane
