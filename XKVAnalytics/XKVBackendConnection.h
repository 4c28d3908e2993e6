#pragma once

#include "XKVPostValue.h"

#include "IO/XML/PropertyListValue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class XKVBackendResponse;

// A client of one backend endpoint: its address, key and secret, the
// device's scrambled identifiers, a session id and the account state the
// backend reports. It builds signed posts; the caller starts them.
class XKVBackendConnection : public std::enable_shared_from_this<XKVBackendConnection> {
public:
    static constexpr const char* kLibraryVersion = "3.1.12";

    static std::shared_ptr<XKVBackendConnection> create(const std::string& url, const std::string& key,
                                                        const std::string& secret);
    ~XKVBackendConnection();
    // The most recently created connection while it lives.
    static std::shared_ptr<XKVBackendConnection> sharedBackendConnection();
    // The shared connection as it was at the first call, kept alive and
    // answered from then on (none when there was none).
    static std::shared_ptr<XKVBackendConnection> sharedAnalyticsConnection();
    // Forgets the kept connection (tests).
    static void resetSharedAnalyticsConnection();

    // Generic signed remote call (unstarted).
    std::shared_ptr<XKVBackendResponse> callRemoteMethod(const std::string& method,
                                                         const std::optional<XKVPostMap>& parameters);
    std::string signatureFromArguments(const XKVPostMap& arguments, const std::string& httpMethod) const;
    void processStandardResponseFields(const Torvane::PropertyListValue& reply);

    // Account and comment calls of the backend (unstarted generic calls).
    std::shared_ptr<XKVBackendResponse> loginUsername(const std::string& user, const std::string& password);
    // Forgets the account at once, before the backend answers.
    std::shared_ptr<XKVBackendResponse> logout();
    std::shared_ptr<XKVBackendResponse> createUsername(const std::string& user, const std::string& password,
                                                       const std::string& email,
                                                       const std::optional<std::string>& avatar);
    std::shared_ptr<XKVBackendResponse> getCommentsForApp(const std::string& app, const std::string& entityId,
                                                          int32_t type);
    std::shared_ptr<XKVBackendResponse> addComment(const std::string& comment, const std::string& entityId,
                                                   const std::string& app, int32_t type);

    // Analytics posts (unstarted).
    XKVPostMap coreTrackingInfo() const;
    std::shared_ptr<XKVBackendResponse> callAnalyticsRemoteMethod(const std::string& scope,
                                                                  const std::optional<std::string>& data,
                                                                  const std::optional<XKVPostMap>& fields = std::nullopt);
    std::shared_ptr<XKVBackendResponse> callInitialAnalyticsRemoteMethod(const std::string& scope,
                                                                         const XKVPostMap& parameters);
    // A stored post, unchanged (its old "timestamp" and "api_sig" too).
    std::shared_ptr<XKVBackendResponse> callAnalyticsRemoteMethodWithPOSTData(const XKVPostMap& post);
    std::string analyticsSignatureFromArguments(const XKVPostMap& arguments, const std::string& httpMethod) const;
    // {"Authorization": "FD user:password"} from the settings, only for the
    // configured analytics service; empty for any other address.
    std::map<std::string, std::string> getPlessanCredentials() const;
    std::shared_ptr<XKVBackendResponse> analyticsStart();
    std::shared_ptr<XKVBackendResponse> analyticsEnd();
    std::shared_ptr<XKVBackendResponse> analyticsLogEventID(int32_t eventID, const std::optional<std::string>& message);

    // Local time as "YYYY-MM-DD hh:mm:ss +offset (zone)", the offset in
    // seconds east of UTC, zero-filled to five characters.
    static std::string UTCTimeString();
    static std::string unixTimestamp();

    void setAdvertisingID(const std::optional<std::string>& identifier);
    bool authenticated() const { return !mAuthenticatedUsername.value_or("").empty(); }
    std::optional<std::string> authenticatedAvatarURL() const;

    const std::string& URL() const { return mApiURL; }
    void setURL(const std::string& url) { mApiURL = url; }
    const std::string& appKey() const { return mAppKey; }
    const std::string& appSecret() const { return mAppSecret; }
    const std::optional<std::string>& authenticatedUsername() const { return mAuthenticatedUsername; }
    const std::optional<std::string>& authenticatedID() const { return mAuthenticatedID; }
    const std::optional<std::string>& authenticatedEmailAddress() const { return mAuthenticatedEmailAddress; }
    const std::optional<std::string>& clientIdentifier() const { return mClientIdentifier; }
    void setClientIdentifier(const std::optional<std::string>& identifier) { mClientIdentifier = identifier; }
    const std::string& sessionID() const { return mSessionID; }
    const std::string& macInfo() const { return mMacInfo; }
    const std::optional<std::string>& vendorID() const { return mVendorID; }
    const std::optional<std::string>& advertisingID() const { return mAdvertisingID; }

    // The application's build version and identifier, which the host knows.
    void setApplicationInfo(const std::string& version, const std::string& bundleIdentifier);

private:
    XKVBackendConnection(const std::string& url, const std::string& key, const std::string& secret);
    bool _isAnalyticsService() const;
    std::string _sign(const std::string& message) const;
    static std::string _joinedItems(const XKVPostMap& arguments);
    std::shared_ptr<XKVBackendResponse> _analyticsResponse(const XKVPostMap& post);

    std::string mApiURL;
    std::string mAppKey;
    std::string mAppSecret;
    std::optional<std::string> mAuthenticatedUsername;
    std::optional<std::string> mAuthenticatedEmailAddress;
    std::optional<std::string> mAuthenticatedAvatar;
    std::optional<std::string> mAuthenticatedID;
    std::optional<std::string> mClientIdentifier;
    std::string mSessionID;
    std::string mMacInfo;
    std::optional<std::string> mVendorID;
    std::optional<std::string> mAdvertisingID;
    std::string mAppVersion;
    std::string mBundleIdentifier;
};
