// The analytics posts of the backend connection: core fields, tags, the
// event context, the signature and the credentials every post carries.
#include "XKVBackendConnection.h"

#include "XKVBackendResponse.h"
#include "XKVDevice.h"
#include "XKVReachabilityHandler.h"
#include "XKVUlvixHelper.h"

#include "Network/ServiceSettings.h"

// Collects the fields shared by the analytics posts, read afresh on each call. The two time fields
// read the clock separately and can differ by a second.
XKVPostMap XKVBackendConnection::coreTrackingInfo() const
{
    const auto reachability = XKVReachabilityHandler::reachabilityForInternetConnection();
    // Without a reachability object the flag is sent as "0".
    const int online = reachability ? reachability->currentReachabilityStatus() : 0;
    const int limited = XKVUlvixHelper::isLimitedUser();

    XKVPostMap info;
    info["app_version"] = mAppVersion;
    info["XKVLibVersion"] = kLibraryVersion;
    info["bundle_id"] = mBundleIdentifier;
    info["model"] = XKVDevice::model();
    info["os_version"] = XKVDevice::osVersion();
    info["machine"] = XKVDevice::machineIdentifier();
    info["api_key"] = mAppKey;
    info["onlineflag"] = std::to_string(online);
    info["UTCTime"] = UTCTimeString();
    info["timestamp"] = unixTimestamp();
    info["session_hash"] = mSessionID;
    info["is_lat"] = limited;
    if (!mMacInfo.empty())
        info["m_token"] = mMacInfo;
    // The cast lets only 0 and 1 through: 2 is too large, and -1 turns into the largest unsigned
    // value. "is_lat" still carries the number as it was.
    if (static_cast<unsigned int>(limited) <= 1 && mAdvertisingID)
        info["ios_advertising_id"] = *mAdvertisingID;
    if (mVendorID)
        info["ios_vendor_id"] = *mVendorID;
    return info;
}

// Later steps win over earlier ones: core fields, then method and tag, then the caller's fields,
// then the data. Fields holding "tag" thus replace the "clicked_link" set for "app_foreground",
// and a given data text replaces a "data" entry in the fields.
std::shared_ptr<XKVBackendResponse> XKVBackendConnection::callAnalyticsRemoteMethod(
    const std::string& scope, const std::optional<std::string>& data, const std::optional<XKVPostMap>& fields)
{
    XKVPostMap post = coreTrackingInfo();
    post["method"] = scope;
    if (scope == "game_action") {
        post["tag"] = "game_action";
    } else if (scope == "app_foreground") {
        post["tag"] = "clicked_link";
        post["is_new_user"] = 0;
    }
    if (fields)
        for (const auto& entry : *fields)
            post[entry.first] = entry.second;
    if (data)
        post["data"] = *data;
    // Signed once nothing more will change, since the signature covers the fields above.
    post["api_sig"] = analyticsSignatureFromArguments(post, "POST");
    return _analyticsResponse(post);
}

std::shared_ptr<XKVBackendResponse> XKVBackendConnection::callInitialAnalyticsRemoteMethod(
    const std::string& scope, const XKVPostMap& parameters)
{
    XKVPostMap post = parameters;
    // Here the core fields win over the caller's, the reverse of callAnalyticsRemoteMethod. A core
    // field that is absent, such as an unset advertising id, leaves the caller's entry standing.
    for (auto& entry : coreTrackingInfo())
        post[entry.first] = std::move(entry.second);
    post["method"] = scope;
    if (mClientIdentifier && !mClientIdentifier->empty())
        post["client_id"] = *mClientIdentifier;
    post["api_sig"] = analyticsSignatureFromArguments(post, "POST");
    return _analyticsResponse(post);
}

// Only the fields are old: the address and credentials are those the connection has now. The
// stored signature still fits them, because it does not cover the address.
std::shared_ptr<XKVBackendResponse> XKVBackendConnection::callAnalyticsRemoteMethodWithPOSTData(const XKVPostMap& post)
{
    return _analyticsResponse(post);
}

std::map<std::string, std::string> XKVBackendConnection::getPlessanCredentials() const
{
    if (!_isAnalyticsService())
        return {};
    return {{"Authorization", "FD " + Torvane::ServiceSettings::get("analytics_auth_user") + ":" +
                                  Torvane::ServiceSettings::get("analytics_auth_password")}};
}

// Fixes address and credentials together: the response copies the URL when it is made, so a later
// setURL does not redirect a post that already carries them.
std::shared_ptr<XKVBackendResponse> XKVBackendConnection::_analyticsResponse(const XKVPostMap& post)
{
    XKVBackendResponse::Headers headers;
    for (const auto& header : getPlessanCredentials())
        headers.emplace_back(header.first, header.second);
    auto response = XKVBackendResponse::create(shared_from_this(), post, headers);
    // Answers to a challenge go to the analytics service and nowhere else.
    if (_isAnalyticsService()) {
        response->setAuthUsername(Torvane::ServiceSettings::get("analytics_auth_user"));
        response->setAuthPassword(Torvane::ServiceSettings::get("analytics_auth_password"));
    }
    return response;
}

// Takes the generic route, so the signature covers the address and the post gets no Authorization
// header from getPlessanCredentials.
std::shared_ptr<XKVBackendResponse> XKVBackendConnection::analyticsStart()
{
    return callRemoteMethod("app_start", XKVPostMap{{"app_version", mAppVersion},
                                                    {"model", XKVDevice::model()},
                                                    {"os_version", XKVDevice::osVersion()},
                                                    {"session_hash", mSessionID}});
}

std::shared_ptr<XKVBackendResponse> XKVBackendConnection::analyticsEnd()
{
    return callRemoteMethod("app_stop", XKVPostMap{{"app_version", mAppVersion},
                                                   {"model", XKVDevice::model()},
                                                   {"os_version", XKVDevice::osVersion()},
                                                   {"session_hash", mSessionID}});
}

std::shared_ptr<XKVBackendResponse> XKVBackendConnection::analyticsLogEventID(int32_t eventID,
                                                                              const std::optional<std::string>& message)
{
    XKVPostMap parameters{{"event_id", static_cast<int64_t>(eventID)}};
    // An empty message still counts as one and sends an empty "value" with the device fields; only
    // a missing message reduces the post to the event id and the common fields.
    if (message) {
        parameters["value"] = *message;
        parameters["app_version"] = mAppVersion;
        parameters["model"] = XKVDevice::model();
        parameters["os_version"] = XKVDevice::osVersion();
    }
    return callRemoteMethod("save_event", parameters);
}
