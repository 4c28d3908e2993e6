// The ".ver" files beside downloaded content: any bytes give a version or a
// refusal, never a crash.
#include "IO/ZipUtilities.h"
#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int number = 0;
    Torvane::ZipUtilities::parseVersionFile(reinterpret_cast<const char*>(data), size, number);
    return 0;
}
