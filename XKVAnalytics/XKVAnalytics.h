#pragma once

#include "XKVPostValue.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class XKVBackendConnection;
class XKVPersistentAnalyticsConnection;

// What the owner of the analytics client may be asked. An answer of none
// means the delegate does not offer the question.
class XKVAnalyticsDelegate {
public:
    virtual ~XKVAnalyticsDelegate() = default;
    virtual std::optional<bool> analyticsCanUseNetwork() { return std::nullopt; }
};

extern const char* const kAnalyticsEvent_ApplicationStart;
extern const char* const kAnalyticsEvent_ApplicationBackground;
extern const char* const kAnalyticsEvent_ApplicationForeground;
extern const char* const kAnalyticsEvent_ApplicationQuit;

// The one entry into the analytics client. The host makes it once at launch;
// it turns every event into a queued, signed post, logs the four standard
// events on the application's lifecycle notices, and registers push tokens.
// Main thread only.
class XKVAnalytics {
public:
    // How long quitting waits for the answer to the end post before saving.
    static constexpr long kQuitAnswerMilliseconds = 3000;

    // Logs an ERROR and answers none before the first initialisation.
    static XKVAnalytics* sharedAnalyticsManager();
    // The configured analytics address ("analytics_url"); empty when none.
    static std::string endpoint();
    // Where push tokens go ("push_url"); empty when none.
    static std::string notificationEndpoint();

    // Each answers the one instance; once it exists, later calls change nothing.
    static XKVAnalytics* initWithAppKey(const std::string& key, const std::string& secret);
    static XKVAnalytics* initWithAppKey(const std::string& key, const std::string& secret, bool useNotifications);
    static XKVAnalytics* initWithURL(const std::string& url, const std::string& key, const std::string& secret);
    static XKVAnalytics* initWithURL(const std::string& url, const std::string& key, const std::string& secret,
                                     bool useNotifications);
    // Ends the instance (exit, tests).
    static void destroySharedInstance();
    // Forgets the once-per-process flags: app start, the first network
    // permission, the end post (tests).
    static void resetProcessState();

    ~XKVAnalytics();
    XKVAnalytics(const XKVAnalytics&) = delete;
    XKVAnalytics& operator=(const XKVAnalytics&) = delete;

    // The delegate's answer when it gives one, else the stored permission.
    bool canUseNetwork() const;
    void setCanUseNetwork(bool canUseNetwork);
    bool restrictedTracking() const { return mRestrictedTracking; }
    void setRestrictedTracking(bool restricted) { mRestrictedTracking = restricted; }
    bool debugLogging() const { return mDebugLogging; }
    void setDebugLogging(bool debugLogging) { mDebugLogging = debugLogging; }
    XKVAnalyticsDelegate* delegate() const { return mDelegate; }
    void setDelegate(XKVAnalyticsDelegate* delegate) { mDelegate = delegate; }
    bool useNotificationsForStandardEvents() const { return mUseNotificationsForStandardEvents; }
    void setUseNotificationsForStandardEvents(bool use);

    // A missing scope is sent as "nil_scope"; a null context as empty data.
    void logAnalyticsEvent(const std::optional<std::string>& scope);
    void logAnalyticsEvent(const std::optional<std::string>& scope, const nlohmann::ordered_json& context);
    void logAnalyticsEvent(const std::optional<std::string>& scope, const nlohmann::ordered_json& context,
                           const XKVPostMap& fields);
    void flushAnalyticsQueue();

    // Sent at once, whatever the permission or tracking say; nothing kept.
    void sendDeviceToken(const std::vector<uint8_t>& token, const std::string& key, const std::string& secret);

    void logAppStart() { logAnalyticsEventAppStart(); }
    void logAnalyticsEventAppStart();
    void logAnalyticsEventAppBackground();
    void logAnalyticsEventAppForeground();
    void logAnalyticsEventAppQuit();

    void registerForNotifications();
    void deregisterForNotifications();
    void appStartNotification() { logAnalyticsEventAppStart(); }
    void appBackgroundNotification() { logAnalyticsEventAppBackground(); }
    void appForegroundNotification() { logAnalyticsEventAppForeground(); }
    void appQuitNotification() { logAnalyticsEventAppQuit(); }

    const std::shared_ptr<XKVBackendConnection>& backend() const { return mBackend; }
    const std::shared_ptr<XKVPersistentAnalyticsConnection>& connection() const { return mConnection; }
    void setConnection(std::shared_ptr<XKVPersistentAnalyticsConnection> connection);
    const std::shared_ptr<XKVBackendConnection>& tokenConnection() const { return mTokenConnection; }
    void setTokenConnection(std::shared_ptr<XKVBackendConnection> connection);
    void setUlvix();

    // The token as the service reads it: two upper-case digits a byte.
    static std::string deviceTokenText(const std::vector<uint8_t>& token);

private:
    XKVAnalytics() = default;
    void _logToConsole(const std::string& text) const;
    void _logEventToConsole(const std::string& scope, const nlohmann::ordered_json* context,
                            const XKVPostMap* fields) const;

    std::shared_ptr<XKVBackendConnection> mBackend;
    bool mCanUseNetwork = false;
    bool mDebugLogging = false;
    bool mUseNotificationsForStandardEvents = false;
    bool mRestrictedTracking = false;
    XKVAnalyticsDelegate* mDelegate = nullptr;
    std::shared_ptr<XKVPersistentAnalyticsConnection> mConnection;
    std::shared_ptr<XKVBackendConnection> mTokenConnection;
    std::vector<int> mObservers;
};
