/*
 * Hands out requests already owned by a shared pointer, which starting them needs for
 * shared_from_this.
 */
#include "XKVHTTPPostRequest.h"

std::shared_ptr<XKVHTTPPostRequest> XKVHTTPPostRequest::dataWithURL(const std::string& url)
{
    return std::shared_ptr<XKVHTTPPostRequest>(new XKVHTTPPostRequest(url));
}
