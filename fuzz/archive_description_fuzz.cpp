// Archive descriptions as a downloaded archive brings them: the reader must
// refuse or take any bytes, and keep only entries that carry their path.
#include "IO/ZipUtilities.h"
#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Torvane::ZipUtilities::ArchiveDescription description;
    if (!Torvane::ZipUtilities::parseArchiveDescription(reinterpret_cast<const char*>(data), size, description))
        return 0;
    for (const auto& group : description.groups)
        for (const auto& entry : group.entries)
            if (entry.path.size() > size)
                std::abort();
    for (const auto& deletion : description.deletions)
        if (deletion.path.size() > size)
            std::abort();
    return 0;
}
