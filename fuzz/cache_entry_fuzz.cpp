// Decodes arbitrary bytes as a URL cache file and reads the entry back the
// way a look-up does.
#include "EasyCache.h"

#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto cached = EasyCache::decodeResponse(std::string(reinterpret_cast<const char*>(data), size));
    if (!cached)
        return 0;
    if (!cached->response || cached->storagePolicy < 0 || cached->storagePolicy > 2)
        __builtin_trap();
    EasyCache::storedTime(*cached);
    cached->response->headerField("Date");
    // What was read writes back to an entry that reads the same.
    const auto again = EasyCache::decodeResponse(EasyCache::encodeResponse(*cached));
    if (!again || again->data != cached->data || again->response->statusCode() != cached->response->statusCode())
        __builtin_trap();
    return 0;
}
