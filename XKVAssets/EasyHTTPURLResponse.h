#pragma once

#include <cstdint>
#include <map>
#include <string>

// An HTTP answer as the cache keeps it: its address, type, announced
// length, text encoding, header fields and status.
class EasyHTTPURLResponse {
public:
    using Headers = std::map<std::string, std::string>;

    EasyHTTPURLResponse(std::string url, std::string mimeType, int64_t expectedContentLength,
                        std::string textEncodingName, Headers headerFields, int64_t statusCode);

    const std::string& url() const { return mURL; }
    const std::string& mimeType() const { return mMIMEType; }
    int64_t expectedContentLength() const { return mExpectedContentLength; }
    const std::string& textEncodingName() const { return mTextEncodingName; }
    const Headers& allHeaderFields() const { return mAllHeaderFields; }
    int64_t statusCode() const { return mStatusCode; }
    // Header names compare without regard to case; empty when absent.
    std::string headerField(const std::string& name) const;

private:
    std::string mURL;
    std::string mMIMEType;
    int64_t mExpectedContentLength;
    std::string mTextEncodingName;
    Headers mAllHeaderFields;
    int64_t mStatusCode;
};
