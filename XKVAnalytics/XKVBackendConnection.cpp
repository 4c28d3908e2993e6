/*
 * Holds the address, key and secret of one backend endpoint and turns method names and fields into
 * signed posts. The create call registers each new connection in a weak pointer that the
 * destructor clears, while a separate strong pointer can keep one alive for analytics. A generic
 * call adds the common fields, joins them into one text, signs it with HMAC-SHA1 and hands the
 * post to a response object. When a reply arrives, the response passes it back here and the
 * account fields in it are stored. Posts can be built only while a shared_ptr owns the connection,
 * since the response takes a share.
 */
#include "XKVBackendConnection.h"

#include "DataChangeHelper.h"
#include "XKVBackendResponse.h"
#include "XKVDevice.h"
#include "XKVStringEncoding.h"

#include "Network/ServiceAddress.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Base64.h"
#include "Utilities/Clock.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>

namespace {

std::weak_ptr<XKVBackendConnection>& sharedConnection()
{
    static std::weak_ptr<XKVBackendConnection> connection;
    return connection;
}

// The flag tells "asked, and there was none" apart from "not asked yet", which a null pointer
// alone could not.
struct KeptConnection {
    bool taken = false;
    std::shared_ptr<XKVBackendConnection> connection;
};

KeptConnection& keptConnection()
{
    // Made first, so it outlives a connection kept until exit, whose
    // destructor clears it.
    sharedConnection();
    static KeptConnection kept;
    return kept;
}

std::string newUUID()
{
    unsigned char bytes[16] = {};
    RAND_bytes(bytes, sizeof(bytes));
    // Marks the random bytes as a version 4 UUID: 0xAB at index 6 becomes 0x4B, and 0xFF at index
    // 8 becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // Room for 32 digits, four hyphens and the closing zero.
    char text[37];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
                  bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

} // namespace

XKVBackendConnection::XKVBackendConnection(const std::string& url, const std::string& key, const std::string& secret)
    : mApiURL(url), mAppKey(key), mAppSecret(secret), mSessionID(newUUID()), mMacInfo(XKVDevice::macInfo())
{
}

std::shared_ptr<XKVBackendConnection> XKVBackendConnection::create(const std::string& url, const std::string& key,
                                                                   const std::string& secret)
{
    sharedConnection().reset();
    // The private constructor is out of reach for make_shared, hence the plain new.
    std::shared_ptr<XKVBackendConnection> connection(new XKVBackendConnection(url, key, secret));
    sharedConnection() = connection;
    return connection;
}

XKVBackendConnection::~XKVBackendConnection()
{
    sharedConnection().reset();
}

std::shared_ptr<XKVBackendConnection> XKVBackendConnection::sharedBackendConnection()
{
    return sharedConnection().lock();
}

std::shared_ptr<XKVBackendConnection> XKVBackendConnection::sharedAnalyticsConnection()
{
    KeptConnection& kept = keptConnection();
    if (!kept.taken) {
        // Set even when no connection exists, so a none answer is final too until
        // resetSharedAnalyticsConnection.
        kept.taken = true;
        kept.connection = sharedBackendConnection();
    }
    return kept.connection;
}

void XKVBackendConnection::resetSharedAnalyticsConnection()
{
    keptConnection() = KeptConnection{};
}

void XKVBackendConnection::setApplicationInfo(const std::string& version, const std::string& bundleIdentifier)
{
    mAppVersion = version;
    mBundleIdentifier = bundleIdentifier;
}

std::string XKVBackendConnection::unixTimestamp()
{
    return std::to_string(static_cast<long long>(Torvane::Clock::now()));
}

std::string XKVBackendConnection::UTCTimeString()
{
    const std::time_t now = Torvane::Clock::now();
    std::tm local {};
    localtime_r(&now, &local);
    // The offset's width is a minimum: 3600 seconds prints as "03600", but -18000 takes six
    // characters.
    char text[96];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d %05ld (%s)", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long>(local.tm_gmtoff), local.tm_zone ? local.tm_zone : "");
    return text;
}

void XKVBackendConnection::setAdvertisingID(const std::optional<std::string>& identifier)
{
    mAdvertisingID = identifier ? DataChangeHelper::XKVChange(identifier) : std::nullopt;
}

std::optional<std::string> XKVBackendConnection::authenticatedAvatarURL() const
{
    if (!mAuthenticatedAvatar || mAuthenticatedAvatar->empty())
        return std::nullopt;
    return mAuthenticatedAvatar;
}

// Builds the text that gets signed, not the one that is sent: the multipart body carries the
// values with their spaces. Byte values are left out, so a signature does not cover them.
std::string XKVBackendConnection::_joinedItems(const XKVPostMap& arguments)
{
    std::string joined;
    // The map's order is the plain byte order of the keys the peer checks with.
    for (const auto& entry : arguments) {
        if (entry.second.isBytes())
            continue;
        std::string value = entry.second.printed();
        for (char& c : value)
            if (c == ' ')
                c = '+';
        // Tests the text rather than the position, so a skipped byte value in first place leaves
        // no leading '&'.
        if (!joined.empty())
            joined += '&';
        joined += entry.first + "=" + XKVStringEncoding::encodedURLParameterString(value);
    }
    return joined;
}

std::string XKVBackendConnection::_sign(const std::string& message) const
{
    // The '&' belongs to the key, as in OAuth 1.0 with an empty token secret.
    const std::string key = mAppSecret + "&";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &length);
    // The 20 digest bytes give 28 Base64 characters, which can include '+', '/' and '='.
    return XKVStringEncoding::encodedURLParameterString(Torvane::Base64::encode(digest, length));
}

// Signs the fields alone, so unlike signatureFromArguments the result depends on neither the
// address nor the HTTP method.
std::string XKVBackendConnection::analyticsSignatureFromArguments(const XKVPostMap& arguments,
                                                                  const std::string&) const
{
    return _sign(XKVStringEncoding::encodedURLString(_joinedItems(arguments)));
}

std::string XKVBackendConnection::signatureFromArguments(const XKVPostMap& arguments,
                                                         const std::string& httpMethod) const
{
    return _sign(httpMethod + "&" + XKVStringEncoding::encodedURLString(mApiURL) + "&" +
                 XKVStringEncoding::encodedURLString(_joinedItems(arguments)));
}

std::shared_ptr<XKVBackendResponse> XKVBackendConnection::callRemoteMethod(const std::string& method,
                                                                           const std::optional<XKVPostMap>& parameters)
{
    XKVPostMap post = parameters.value_or(XKVPostMap());
    // The common fields go in after the caller's and replace those of the same name.
    post["method"] = method;
    post["format"] = "plist";
    post["api_key"] = mAppKey;
    post["m_token"] = mMacInfo;
    post["timestamp"] = unixTimestamp();
    if (mVendorID)
        post["ios_vendor_id"] = *mVendorID;
    if (mAdvertisingID)
        post["ios_advertising_id"] = *mAdvertisingID;
    if (mClientIdentifier && !mClientIdentifier->empty())
        post["client_id"] = *mClientIdentifier;
    // Must come last: a field added or changed after this would not match the signature.
    post["api_sig"] = signatureFromArguments(post, "POST");
    return XKVBackendResponse::create(shared_from_this(), std::move(post));
}

void XKVBackendConnection::processStandardResponseFields(const Torvane::PropertyListValue& reply)
{
    const std::pair<const char*, std::optional<std::string>*> fields[] = {
        {"authenticated", &mAuthenticatedUsername},
        {"authenticated_id", &mAuthenticatedID},
        {"authenticated_email", &mAuthenticatedEmailAddress},
        {"authenticated_avatar", &mAuthenticatedAvatar},
    };
    for (const auto& field : fields) {
        const Torvane::PropertyListValue* value = reply.find(field.first);
        // Only a non-empty text replaces a stored value. A failed post, read as an empty map,
        // therefore leaves the account as it was, and a reply cannot clear it.
        if (value && value->isString() && !value->text().empty() && *field.second != value->text())
            *field.second = value->text();
    }
}

// Worked out anew on each call, so the answer follows setURL and the current "analytics_url"
// setting.
bool XKVBackendConnection::_isAnalyticsService() const
{
    const Torvane::ServiceAddress own(mApiURL);
    return own.isAllowed() && own.sameOrigin(Torvane::ServiceAddress(Torvane::ServiceSettings::get("analytics_url")));
}
