#pragma once

#include "XKVHTTPRequest.h"

// A request that keeps no URL request: every start sends one made afresh
// from its URL.
class XKVHTTPPostRequest : public XKVHTTPRequest {
public:
    static std::shared_ptr<XKVHTTPPostRequest> dataWithURL(const std::string& url);

    URLRequest request() override { return _requestFromURL(); }

private:
    explicit XKVHTTPPostRequest(std::string url) : XKVHTTPRequest(std::move(url), std::nullopt) {}
};
