/*
 * Splits a URL with libcurl's parser and decides whether it may be contacted. An address is valid
 * only if scheme, host and port were all found, and both questions below answer false otherwise.
 */
#include "Network/ServiceAddress.h"

#include <curl/curl.h>

#include <cstdlib>

namespace Torvane {

namespace {

std::string takePart(CURLU* url, CURLUPart part, unsigned int flags)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return std::string();
    // The text belongs to libcurl, so it is copied before curl_free.
    std::string result(text);
    curl_free(text);
    return result;
}

} // namespace

ServiceAddress::ServiceAddress(const std::string& url)
{
    if (url.empty())
        return;
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        return;
    // No guessing of a missing scheme: "host/path" is not an address here.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        mScheme = takePart(parsed, CURLUPART_SCHEME, 0);
        mHost = takePart(parsed, CURLUPART_HOST, 0);
        // A port missing from the URL is filled in from the scheme, 443 for https, so sameOrigin
        // treats written and implied default ports alike.
        mPort = std::atoi(takePart(parsed, CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str());
        mValid = !mScheme.empty() && !mHost.empty() && mPort > 0;
    }
    curl_url_cleanup(parsed);
}

bool ServiceAddress::isAllowed() const
{
    if (!mValid)
        return false;
    if (mScheme == "https")
        return true;
    // The host is compared as text, so "localhost" is refused.
    return mScheme == "http" && mHost == "127.0.0.1";
}

bool ServiceAddress::sameOrigin(const ServiceAddress& other) const
{
    return mValid && other.mValid && mScheme == other.mScheme && mHost == other.mHost && mPort == other.mPort;
}

} // namespace Torvane
