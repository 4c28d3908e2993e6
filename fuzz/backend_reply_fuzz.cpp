// Feeds arbitrary bytes to the backend response as a peer's reply and reads
// every field the analytics client takes from it.
#include "XKVBackendConnection.h"
#include "XKVBackendResponse.h"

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
    static const auto connection = XKVBackendConnection::create("https://analytics.invalid/", "key", "secret");
    auto response = XKVBackendResponse::create(connection, XKVPostMap());
    response->receiveReply(std::string(reinterpret_cast<const char*>(data), size));
    if (response->response() == nullptr || !response->response()->isDictionary())
        __builtin_trap();
    response->ok();
    response->statusCode();
    response->statusText();
    response->content();
    return 0;
}
