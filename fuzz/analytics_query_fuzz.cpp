// Reads arbitrary text as a query string and percent-encodes what it found.
#include "XKVStringEncoding.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& entry : XKVStringEncoding::queryDictionary(text)) {
        XKVStringEncoding::encodedURLString(entry.first);
        XKVStringEncoding::encodedURLParameterString(entry.second);
    }
    return 0;
}
