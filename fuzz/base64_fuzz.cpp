// Decodes arbitrary text as Base64; whatever decodes must encode and decode
// back to the same bytes.
#include "Utilities/Base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto bytes = Torvane::Base64::decode(std::string(reinterpret_cast<const char*>(data), size));
    if (!bytes)
        return 0;
    if (Torvane::Base64::decode(Torvane::Base64::encode(*bytes)) != bytes)
        std::abort();
    return 0;
}
