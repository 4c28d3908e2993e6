#pragma once

#include "XKVPostValue.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class XKVBackendConnection;
class XKVBackendResponse;

// Keeps every analytics post until the service has acknowledged it: sends
// each post at once when posting is allowed, drops a post that repeats a
// queued one, re-sends the queue on request, writes what is unacknowledged to
// the backlog when the game leaves (background task) or quits, and restores
// one backlog file at a time. Main thread only.
class XKVPersistentAnalyticsConnection : public std::enable_shared_from_this<XKVPersistentAnalyticsConnection> {
public:
    using ResponseList = std::vector<std::shared_ptr<XKVBackendResponse>>;

    static constexpr int kInvalidBackgroundTask = 0;
    static constexpr long kSameRunFlushSeconds = 5;
    static constexpr const char* kSessionIdentifierKey = "SessionIdentifer";
    static constexpr const char* kFirstTimeUserKey = "XKVFirstTimeUser";
    // A restored post older than this (by its own "timestamp") is neither
    // sent nor saved again: a post the service keeps refusing would
    // otherwise come back at every start for ever.
    static constexpr long kMaxRestoredPostAgeSeconds = 30L * 24 * 60 * 60;

    // A missing connection is a programming error.
    static std::shared_ptr<XKVPersistentAnalyticsConnection> create(std::shared_ptr<XKVBackendConnection> connection);
    ~XKVPersistentAnalyticsConnection();
    // The most recently created queue; none when none lives.
    static std::shared_ptr<XKVPersistentAnalyticsConnection> sharedAnalyticsConnection();
    // Forgets the "app_end" flag (tests).
    static void resetProcessState();

    std::shared_ptr<XKVBackendResponse> analyticsStart(const std::string& scope);
    std::shared_ptr<XKVBackendResponse> analyticsEvent(const std::string& scope);
    // A null context gives an empty "data" field.
    std::shared_ptr<XKVBackendResponse> analyticsEvent(const std::string& scope, const nlohmann::ordered_json& context);
    std::shared_ptr<XKVBackendResponse> analyticsEvent(const std::string& scope, const nlohmann::ordered_json& context,
                                                       const std::optional<XKVPostMap>& fields);
    // Once per process; none afterwards.
    std::shared_ptr<XKVBackendResponse> analyticsEnd(const std::string& scope);

    void flushQueue();
    void saveQueue();
    void restoreBacklogQueue();
    void checkForBackgroundTask();

    bool canPost() const { return mCanPost; }
    void setCanPost(bool canPost) { mCanPost = canPost; }
    int backgroundTaskIdentifier() const { return mBackgroundTaskIdentifier; }
    void setBackgroundTaskIdentifier(int identifier) { mBackgroundTaskIdentifier = identifier; }

    const ResponseList& outboundQueue() const { return mOutboundQueue; }
    const ResponseList& backlogOutboundQueue() const { return mBacklogOutboundQueue; }
    const std::string& sessionID() const { return mSessionID; }
    const std::shared_ptr<XKVBackendConnection>& backendConnection() const { return mBackendConnection; }

private:
    explicit XKVPersistentAnalyticsConnection(std::shared_ptr<XKVBackendConnection> connection);
    void _start(const std::shared_ptr<XKVBackendResponse>& response);
    void _addResponseToOutboundQueue(const std::shared_ptr<XKVBackendResponse>& response);
    void _handleReturnResponse(const std::shared_ptr<XKVBackendResponse>& response);
    static bool _isDuplicate(const XKVPostMap& queued, const XKVPostMap& added);
    static bool _isExpired(const XKVPostMap& post);
    // A post kept before the game had a key carries an empty one and a
    // signature no service accepts: it gets the key and is signed anew.
    XKVPostMap _withCurrentKey(XKVPostMap post) const;
    // Under the backlog lock.
    void _dropExpiredRestoredPosts();
    void _forgetRestored(const std::shared_ptr<XKVBackendResponse>& response);

    ResponseList mOutboundQueue;
    ResponseList mBacklogOutboundQueue;
    // Backlog files still on disk and their posts not yet acknowledged; a file
    // goes once its list is empty or its posts are saved anew.
    std::vector<std::pair<std::string, ResponseList>> mHeldFiles;
    std::string mSessionID;
    std::shared_ptr<XKVBackendConnection> mBackendConnection;
    bool mCanPost = false;
    int mBackgroundTaskIdentifier = kInvalidBackgroundTask;
    // Re-entrant: saving runs inside adding. Outbound before backlog whenever
    // both are held.
    std::recursive_mutex mOutboundLock;
    std::recursive_mutex mBacklogLock;
};
