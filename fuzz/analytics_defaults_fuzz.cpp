// Feeds arbitrary bytes to the analytics client's defaults reader, as a
// damaged defaults file would reach it at start-up, and reads the values the
// client takes from it.
#include "XKVUserDefaults.h"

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
    const nlohmann::json values = XKVUserDefaults::parse(reinterpret_cast<const char*>(data), size);
    if (!values.is_object())
        __builtin_trap();
    for (const char* key : {"XKVFirstTimeUser", "SessionIdentifer"}) {
        const auto found = values.find(key);
        if (found != values.end() && found->is_number_integer())
            (void)found->get<int64_t>();
        if (found != values.end() && found->is_string())
            (void)found->get<std::string>();
    }
    (void)values.dump(1, '\t', true, nlohmann::json::error_handler_t::replace);
    return 0;
}
