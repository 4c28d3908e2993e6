#pragma once

// The logger's level is one for the whole process: a test that quiets it (by
// default to warnings, keeping debug lines out of the output) or sets it to
// another level holds one of these, so the level is put back however the
// test ends (an ASSERT returns early) and the next test logs as it expects.

#include "Utilities/Logger.h"

#include <cstdint>

namespace TestSupport {

class QuietLogger {
public:
    explicit QuietLogger(int32_t level = Torvane::Logger::SEVERITY_WARN)
        : mSaved(Torvane::Logger::mMinimalSeverityToLog)
    {
        Torvane::Logger::mMinimalSeverityToLog = level;
    }
    ~QuietLogger() { Torvane::Logger::mMinimalSeverityToLog = mSaved; }
    QuietLogger(const QuietLogger&) = delete;
    QuietLogger& operator=(const QuietLogger&) = delete;

private:
    int32_t mSaved;
};

} // namespace TestSupport
