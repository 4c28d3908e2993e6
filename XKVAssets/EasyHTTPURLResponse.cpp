/*
 * Builds a stored HTTP answer by moving in its parts, and looks up its header fields by name.
 */
#include "EasyHTTPURLResponse.h"

#include <strings.h>

EasyHTTPURLResponse::EasyHTTPURLResponse(std::string url, std::string mimeType, int64_t expectedContentLength,
                                         std::string textEncodingName, Headers headerFields, int64_t statusCode)
    : mURL(std::move(url)), mMIMEType(std::move(mimeType)), mExpectedContentLength(expectedContentLength),
      mTextEncodingName(std::move(textEncodingName)), mAllHeaderFields(std::move(headerFields)),
      mStatusCode(statusCode)
{
}

std::string EasyHTTPURLResponse::headerField(const std::string& name) const
{
    // The map sorts names with regard to case, so a find() for "etag" would miss "Etag"; the walk
    // compares each name instead, and the first match in map order wins.
    for (const auto& field : mAllHeaderFields) {
        if (strcasecmp(field.first.c_str(), name.c_str()) == 0)
            return field.second;
    }
    return std::string();
}
