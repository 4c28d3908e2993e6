/*
 * Runs the process's single analytics manager, which turns application life-cycle notifications
 * and callers' events into calls on a persistent connection. An init method has to come first:
 * each overload ends in the four-argument initWithURL, which creates the backend, puts the
 * connection on top of it and stores the instance in sInstance. The logAnalyticsEvent overloads
 * print in debug mode, then stop under restricted tracking or without a connection. Device tokens
 * travel over a separate backend connection that is made when first needed.
 */
#include "XKVAnalytics.h"

#include "XKVBackendConnection.h"
#include "XKVBackendResponse.h"
#include "XKVJSON.h"
#include "XKVPersistentAnalyticsConnection.h"
#include "XKVUlvixHelper.h"

#include "Network/ServiceSettings.h"
#include "Utilities/ApplicationNotifications.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/NotificationCenter.h"

#include <chrono>
#include <cstdlib>
#include <thread>

const char* const kAnalyticsEvent_ApplicationStart = "app_start";
const char* const kAnalyticsEvent_ApplicationBackground = "app_background";
const char* const kAnalyticsEvent_ApplicationForeground = "app_foreground";
const char* const kAnalyticsEvent_ApplicationQuit = "app_end";

namespace {

const char* const kChannel = "XKVAnalytics";

// Owned by this class: initWithURL sets it, destroySharedInstance deletes the object, and the
// destructor sets it back to null.
XKVAnalytics* sInstance = nullptr;
// Kept per process and not per manager, so a manager created after another was destroyed doesn't
// send the start event again. resetProcessState clears it.
bool sAppStartLogged = false;
bool sCanUseNetworkSet = false;
// Background tasks are marks on this platform: a fresh id per trip away.
int sLastBackgroundTask = XKVPersistentAnalyticsConnection::kInvalidBackgroundTask;

void logError(const char* text)
{
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "%s\n", text);
}

// The language of the user's locale as a two- or three-letter code.
std::string localeLanguage()
{
    // This is the POSIX precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. An empty
    // variable counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0')
            continue;
        std::string code;
        // Stops before the territory, character set or modifier, so "de_DE.UTF-8" gives "de".
        for (const char* c = value; *c && *c != '_' && *c != '.' && *c != '@' && *c != '-'; ++c)
            code += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
        // Leaves the loop instead of trying the next name, because the first variable that is set
        // decides: LC_ALL=C gives "en" even when LANG names another language.
        if (code == "c" || code == "posix" || code.size() < 2 || code.size() > 3)
            break;
        return code;
    }
    return "en";
}

} // namespace

// Returns null, after logging an error, until one of the init methods has run and again after
// destroySharedInstance.
XKVAnalytics* XKVAnalytics::sharedAnalyticsManager()
{
    if (sInstance == nullptr)
        logError("ERROR: XKVAnalytics needs to be initialized with one of its designated initializers, e.g. "
                 "initWithURL:appKey:secret:");
    return sInstance;
}

// Read from the settings at each call; the initWithAppKey overloads pass it on as the url.
std::string XKVAnalytics::endpoint()
{
    return Torvane::ServiceSettings::get("analytics_url");
}

std::string XKVAnalytics::notificationEndpoint()
{
    return Torvane::ServiceSettings::get("push_url");
}

XKVAnalytics* XKVAnalytics::initWithAppKey(const std::string& key, const std::string& secret)
{
    return initWithURL(endpoint(), key, secret, true);
}

XKVAnalytics* XKVAnalytics::initWithAppKey(const std::string& key, const std::string& secret, bool useNotifications)
{
    return initWithURL(endpoint(), key, secret, useNotifications);
}

XKVAnalytics* XKVAnalytics::initWithURL(const std::string& url, const std::string& key, const std::string& secret)
{
    return initWithURL(url, key, secret, true);
}

XKVAnalytics* XKVAnalytics::initWithURL(const std::string& url, const std::string& key, const std::string& secret,
                                        bool useNotifications)
{
    // A second init hands back the existing manager and ignores its arguments. To use another url,
    // key or secret, call destroySharedInstance first.
    if (sInstance)
        return sInstance;
    XKVAnalytics* analytics = new XKVAnalytics();
    analytics->setUseNotificationsForStandardEvents(useNotifications);
    analytics->mBackend = XKVBackendConnection::create(url, key, secret);
    // The connection is built on the backend, so without a backend both errors below are logged.
    // The manager is kept even then, and its event methods simply send nothing.
    if (analytics->mBackend)
        analytics->mConnection = XKVPersistentAnalyticsConnection::create(analytics->mBackend);
    if (!analytics->mBackend)
        logError("ERROR: No backend connection.");
    if (analytics->mConnection)
        analytics->setCanUseNetwork(true);
    else
        logError("ERROR: No analytics connection.");
    sInstance = analytics;
    analytics->setUlvix();
    return analytics;
}

// The destructor resets sInstance, and deleting null does nothing, so a repeated call has no
// effect.
void XKVAnalytics::destroySharedInstance()
{
    delete sInstance;
}

// Leaves sInstance alone: a manager that exists stays in place, and destroying it is a separate
// step.
void XKVAnalytics::resetProcessState()
{
    sAppStartLogged = false;
    sCanUseNetworkSet = false;
    sLastBackgroundTask = XKVPersistentAnalyticsConnection::kInvalidBackgroundTask;
    XKVPersistentAnalyticsConnection::resetProcessState();
    XKVBackendResponse::resetProcessState();
}

XKVAnalytics::~XKVAnalytics()
{
    mDelegate = nullptr;
    // The observers capture this, so they have to be gone before the object is. They are removed
    // ahead of the connections their handlers use.
    deregisterForNotifications();
    mConnection.reset();
    mBackend.reset();
    mTokenConnection.reset();
    if (sInstance == this)
        sInstance = nullptr;
}

// An answer from the delegate outranks the stored flag; with no delegate or an empty answer the
// flag decides.
bool XKVAnalytics::canUseNetwork() const
{
    if (mDelegate)
        if (const auto answer = mDelegate->analyticsCanUseNetwork())
            return *answer;
    return mCanUseNetwork;
}

void XKVAnalytics::setCanUseNetwork(bool canUseNetwork)
{
    // The first call in the process stores and forwards its value without comparing, so the
    // connection is told even when the value equals the flag's initial state.
    if (!sCanUseNetworkSet) {
        sCanUseNetworkSet = true;
        mCanUseNetwork = canUseNetwork;
        if (mConnection)
            mConnection->setCanPost(canUseNetwork);
    }
    // Compares with the effective answer, which may be the delegate's and not mCanUseNetwork.
    // Without a delegate, the first call finds both equal here and does nothing more.
    if (canUseNetwork != this->canUseNetwork()) {
        mCanUseNetwork = canUseNetwork;
        if (mConnection)
            mConnection->setCanPost(canUseNetwork);
    }
}

void XKVAnalytics::setUseNotificationsForStandardEvents(bool use)
{
    // Returning when nothing changes keeps registerForNotifications from adding the same observers
    // twice, which would handle each notification twice.
    if (use == mUseNotificationsForStandardEvents)
        return;
    mUseNotificationsForStandardEvents = use;
    if (use)
        registerForNotifications();
    else
        deregisterForNotifications();
}

void XKVAnalytics::registerForNotifications()
{
    const std::pair<const char*, void (XKVAnalytics::*)()> subscriptions[] = {
        {Torvane::kApplicationDidFinishLaunchingNotification, &XKVAnalytics::appStartNotification},
        {Torvane::kApplicationWillTerminateNotification, &XKVAnalytics::appQuitNotification},
        {Torvane::kApplicationDidEnterBackgroundNotification, &XKVAnalytics::appBackgroundNotification},
        {Torvane::kApplicationWillEnterForegroundNotification, &XKVAnalytics::appForegroundNotification},
    };
    // Each lambda holds this and a copy of the member pointer, so one loop serves all four
    // handlers. The ids go into mObservers, the list deregisterForNotifications works from.
    for (const auto& subscription : subscriptions) {
        const auto handler = subscription.second;
        mObservers.push_back(Torvane::NotificationCenter::addObserver(
            subscription.first, [this, handler](const std::string&, const void*) { (this->*handler)(); }));
    }
}

void XKVAnalytics::deregisterForNotifications()
{
    for (const int observer : mObservers)
        Torvane::NotificationCenter::removeObserver(observer);
    mObservers.clear();
}

void XKVAnalytics::setConnection(std::shared_ptr<XKVPersistentAnalyticsConnection> connection)
{
    mConnection = std::move(connection);
}

void XKVAnalytics::setTokenConnection(std::shared_ptr<XKVBackendConnection> connection)
{
    mTokenConnection = std::move(connection);
}

// Does nothing without a backend, so initWithURL calls it after the backend has been created.
void XKVAnalytics::setUlvix()
{
    if (mBackend)
        mBackend->setAdvertisingID(XKVUlvixHelper::getUlvixFromHelper());
}

// The debug switch only raises the severity from debug to info; the line is handed to the logger
// either way.
void XKVAnalytics::_logToConsole(const std::string& text) const
{
    Torvane::Logger::printf(kChannel, mDebugLogging ? Torvane::Logger::SEVERITY_INFO : Torvane::Logger::SEVERITY_DEBUG,
                            "%s\n", text.c_str());
}

void XKVAnalytics::_logEventToConsole(const std::string& scope, const nlohmann::ordered_json* context,
                                      const XKVPostMap* fields) const
{
    // Leaves before any text is built, so events cost no JSON printing when debug logging is off.
    if (!mDebugLogging)
        return;
    if (context == nullptr) {
        _logToConsole("XKVAnalytics Event:\n" + scope);
        return;
    }
    std::string text = mRestrictedTracking
                           ? "NOTE: \"restrictedTracking\" is set to ON, so this won't actually get posted!\n"
                           : "";
    text += "scope: " + scope + "\ndetails: " + XKVJSON::JSONStringFromDictionary(*context);
    if (fields) {
        nlohmann::ordered_json printed = nlohmann::ordered_json::object();
        // Raw bytes need not be readable text, so a marker is printed in their place.
        for (const auto& field : *fields)
            printed[field.first] = field.second.isBytes() ? std::string("<bytes>") : field.second.printed();
        text += "\n fields: " + XKVJSON::JSONStringFromDictionary(printed);
    }
    _logToConsole("XKVAnalytics Event:\n" + text);
}

// A missing scope is sent as "nil_scope" and not dropped. As in the other two overloads, printing
// comes before the check for restricted tracking, so held-back events still show up in the
// console.
void XKVAnalytics::logAnalyticsEvent(const std::optional<std::string>& scope)
{
    const std::string method = scope.value_or("nil_scope");
    _logEventToConsole(method, nullptr, nullptr);
    if (mRestrictedTracking || !mConnection)
        return;
    mConnection->analyticsEvent(method);
}

void XKVAnalytics::logAnalyticsEvent(const std::optional<std::string>& scope, const nlohmann::ordered_json& context)
{
    const std::string method = scope.value_or("nil_scope");
    _logEventToConsole(method, &context, nullptr);
    if (mRestrictedTracking || !mConnection)
        return;
    mConnection->analyticsEvent(method, context);
}

void XKVAnalytics::logAnalyticsEvent(const std::optional<std::string>& scope, const nlohmann::ordered_json& context,
                                     const XKVPostMap& fields)
{
    const std::string method = scope.value_or("nil_scope");
    _logEventToConsole(method, &context, &fields);
    if (mRestrictedTracking || !mConnection)
        return;
    mConnection->analyticsEvent(method, context, fields);
}

void XKVAnalytics::flushAnalyticsQueue()
{
    if (mConnection)
        mConnection->flushQueue();
}

void XKVAnalytics::logAnalyticsEventAppStart()
{
    _logToConsole(kAnalyticsEvent_ApplicationStart);
    // The console line above is printed at each call, but the start event and the restoring of the
    // backlog happen once per process.
    if (sAppStartLogged)
        return;
    if (mConnection) {
        mConnection->analyticsStart(kAnalyticsEvent_ApplicationStart);
        mConnection->restoreBacklogQueue();
    }
    sAppStartLogged = true;
}

void XKVAnalytics::logAnalyticsEventAppBackground()
{
    _logToConsole(kAnalyticsEvent_ApplicationBackground);
    if (!mConnection)
        return;
    // Begun before the event is queued, so the queue saves or sends within it.
    mConnection->setBackgroundTaskIdentifier(++sLastBackgroundTask);
    mConnection->analyticsEvent(kAnalyticsEvent_ApplicationBackground);
}

// Unlike the start event, this one is sent on each return, and the backlog is restored after it
// each time.
void XKVAnalytics::logAnalyticsEventAppForeground()
{
    _logToConsole(kAnalyticsEvent_ApplicationForeground);
    if (!mConnection)
        return;
    mConnection->analyticsEvent(kAnalyticsEvent_ApplicationForeground);
    mConnection->restoreBacklogQueue();
}

// Blocks the caller for roughly kQuitAnswerMilliseconds at most, then saves the queue whether or
// not an answer has come.
void XKVAnalytics::logAnalyticsEventAppQuit()
{
    _logToConsole(kAnalyticsEvent_ApplicationQuit);
    if (!mConnection)
        return;
    const auto end = mConnection->analyticsEnd(kAnalyticsEvent_ApplicationQuit);
    // Saved while under way, the end post would be sent again at the next
    // start even when the service took it now: wait a little for its answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQuitAnswerMilliseconds);
    while (end && end->underWay()) {
        // Worked out anew in each round against a fixed deadline, so early wake-ups don't lengthen
        // the total wait. The steady clock keeps changes to the system time out of it.
        const auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        // Waiting and draining by turns lets queued main-thread tasks run while this method holds
        // the caller.
        Torvane::MainThreadQueue::waitForTask(left);
        // A pending task that is not due yet (a timer) wakes the wait at once.
        if (Torvane::MainThreadQueue::drain() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mConnection->saveQueue();
}

// Two upper-case digits per byte, high half first: the bytes 0x0A 0xFF give "0AFF". An empty token
// gives an empty text.
std::string XKVAnalytics::deviceTokenText(const std::vector<uint8_t>& token)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t byte : token) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

void XKVAnalytics::sendDeviceToken(const std::vector<uint8_t>& token, const std::string& key,
                                   const std::string& secret)
{
    const std::string language = localeLanguage();
    // Both locale fields carry the same bare language code, without a region.
    const XKVPostMap parameters{
        {"device_token", deviceTokenText(token)}, {"locale", language}, {"locale_language", language}};
    // Made at the first call and then kept, so the key and secret of later calls have no effect. A
    // connection given through setTokenConnection is likewise used as it is.
    if (!mTokenConnection)
        mTokenConnection = XKVBackendConnection::create(notificationEndpoint(), key, secret);
    mTokenConnection->callRemoteMethod("save_notification", parameters)->ignoreReturn();
}
