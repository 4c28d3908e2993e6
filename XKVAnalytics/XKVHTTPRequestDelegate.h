#pragma once

#include <cstdint>
#include <memory>
#include <string>

class XKVHTTPRequest;

// An observer of one request; every operation is optional (does nothing
// unless overridden) and is called on the main thread.
class XKVHTTPRequestDelegate {
public:
    virtual ~XKVHTTPRequestDelegate() = default;
    virtual void httpRequestChangedCompleteProgress(XKVHTTPRequest&, uint64_t) {}
    virtual void httpRequestDidFinishLoading(XKVHTTPRequest&) {}
    virtual void httpRequestDidFailWithError(XKVHTTPRequest&, const std::string&) {}
};
