// Reads arbitrary bytes as the body of an in-memory download of a property
// list ("DICTIONARY" or "ARRAY"), as the downloader does before handing it on.
#include "EasyURLDownloader.h"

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
    if (size == 0)
        return 0;
    const std::string type = data[0] & 1 ? EasyURLDownloaderNotifyDelegate::kTypeArray
                                         : EasyURLDownloaderNotifyDelegate::kTypeDictionary;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    EasyURLDownloadObject object;
    const bool read = EasyURLDownloaderNotifyDelegate::objectForType(type, body, "fuzz", object);
    if (read != object.propertyList.has_value())
        __builtin_trap();
    return 0;
}
