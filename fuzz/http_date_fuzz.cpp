// Reads arbitrary text as an HTTP "Date" header; a date that reads is
// written back and must read as the same moment.
#include "DateFormatterUtil.h"
#include "EasyCache.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DateFormatterUtil& formatter = DateFormatterUtil::sharedFormatter();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto date = formatter.dateFromString(text, EasyCache::kDateHeaderFormat);
    if (!date)
        return 0;
    const std::string written = formatter.stringFromDate(*date, EasyCache::kDateHeaderFormat);
    if (formatter.dateFromString(written, EasyCache::kDateHeaderFormat) != date)
        __builtin_trap();
    return 0;
}
