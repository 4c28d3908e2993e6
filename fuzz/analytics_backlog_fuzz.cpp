// Feeds arbitrary bytes to the backlog file reader and writes what it read
// back into a backlog, as a restore followed by a save would.
#include "XKVBacklogManager.h"

#include "IO/XML/PropertyListWriter.h"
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
    const auto posts = XKVBacklogManager::parseBacklog(reinterpret_cast<const char*>(data), size, "fuzz.backlog");
    if (!posts)
        return 0;
    const std::string written = Torvane::PropertyListWriter::write(XKVBacklogManager::backlogFromPosts(*posts));
    XKVBacklogManager::parseBacklog(written.data(), written.size(), "rewritten.backlog");
    return 0;
}
