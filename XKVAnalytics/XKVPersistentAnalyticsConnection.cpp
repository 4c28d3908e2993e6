/*
 * Keeps analytics posts until the backend has answered them with success. An event becomes a
 * response that is started if posting is allowed and put in the outbound queue; a good answer
 * takes it out, while a failed one stays for a later flush or save. saveQueue writes what is
 * unsent to a backlog file, and restoreBacklogQueue reads such files back into a second queue. A
 * restored file is held until its last post is acknowledged, expired or saved again, and then
 * released.
 */
#include "XKVPersistentAnalyticsConnection.h"

#include "XKVBacklogManager.h"
#include "XKVBackendConnection.h"
#include "XKVBackendResponse.h"
#include "XKVJSON.h"
#include "XKVUserDefaults.h"

#include "Utilities/Assert.h"
#include "Utilities/Clock.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

namespace {

// Weak, so it does not keep the queue alive: sharedAnalyticsConnection gives null once the owners
// have let go.
std::weak_ptr<XKVPersistentAnalyticsConnection>& sharedQueue()
{
    static std::weak_ptr<XKVPersistentAnalyticsConnection> queue;
    return queue;
}

const char* const kChannel = "XKVAnalytics";

// Allows one end post per process, whichever queue builds it, until resetProcessState.
bool sEndPostBuilt = false;

// Compares pointers, so it takes out this very response and not one with equal fields. The result
// tells whether the list changed, which finding it empty afterwards would not.
bool removeFrom(XKVPersistentAnalyticsConnection::ResponseList& list, const std::shared_ptr<XKVBackendResponse>& item)
{
    const auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

} // namespace

// The session identifier is read before the pointer is moved away. Members are initialised in the
// order of their declaration, so mSessionID has to be declared ahead of mBackendConnection.
XKVPersistentAnalyticsConnection::XKVPersistentAnalyticsConnection(std::shared_ptr<XKVBackendConnection> connection)
    : mSessionID(connection->sessionID()), mBackendConnection(std::move(connection))
{
}

std::shared_ptr<XKVPersistentAnalyticsConnection> XKVPersistentAnalyticsConnection::create(
    std::shared_ptr<XKVBackendConnection> connection)
{
    TORVANE_ASSERT("XKVAnalytics/XKVPersistentAnalyticsConnection",
                   connection && "FAIL: initWithBackendConnection: called with a nil parameter!");
    std::shared_ptr<XKVPersistentAnalyticsConnection> queue(new XKVPersistentAnalyticsConnection(std::move(connection)));
    sharedQueue() = queue;
    return queue;
}

XKVPersistentAnalyticsConnection::~XKVPersistentAnalyticsConnection()
{
    mBackgroundTaskIdentifier = kInvalidBackgroundTask;
}

std::shared_ptr<XKVPersistentAnalyticsConnection> XKVPersistentAnalyticsConnection::sharedAnalyticsConnection()
{
    return sharedQueue().lock();
}

void XKVPersistentAnalyticsConnection::resetProcessState()
{
    sEndPostBuilt = false;
}

void XKVPersistentAnalyticsConnection::_start(const std::shared_ptr<XKVBackendResponse>& response)
{
    // Held weakly, so an answer that comes after the queue is gone is dropped rather than keeping
    // the queue alive.
    std::weak_ptr<XKVPersistentAnalyticsConnection> self = shared_from_this();
    response->returnTarget([self](XKVBackendResponse& finished) {
        if (auto queue = self.lock())
            queue->_handleReturnResponse(finished.shared_from_this());
    });
}

std::shared_ptr<XKVBackendResponse> XKVPersistentAnalyticsConnection::analyticsEvent(const std::string& scope)
{
    auto response = mBackendConnection->callAnalyticsRemoteMethod(scope, std::nullopt);
    if (mCanPost)
        _start(response);
    _addResponseToOutboundQueue(response);
    return response;
}

std::shared_ptr<XKVBackendResponse> XKVPersistentAnalyticsConnection::analyticsEvent(
    const std::string& scope, const nlohmann::ordered_json& context)
{
    return analyticsEvent(scope, context, std::nullopt);
}

std::shared_ptr<XKVBackendResponse> XKVPersistentAnalyticsConnection::analyticsEvent(
    const std::string& scope, const nlohmann::ordered_json& context, const std::optional<XKVPostMap>& fields)
{
    const std::string data = XKVJSON::JSONStringFromDictionary(context);
    auto response = mBackendConnection->callAnalyticsRemoteMethod(scope, data, fields);
    if (mCanPost)
        _start(response);
    _addResponseToOutboundQueue(response);
    return response;
}

std::shared_ptr<XKVBackendResponse> XKVPersistentAnalyticsConnection::analyticsStart(const std::string& scope)
{
    XKVUserDefaults& defaults = XKVUserDefaults::standardUserDefaults();
    // With no stored flag this start reports 1 and stores 0, so the next one reports 0.
    int64_t isNewUser = 1;
    if (const auto stored = defaults.integerForKey(kFirstTimeUserKey)) {
        isNewUser = *stored;
    } else {
        defaults.setInteger(kFirstTimeUserKey, 0);
        defaults.synchronize();
    }
    const XKVPostMap parameters{{"tag", "clicked_link"}, {"is_new_user", isNewUser}};
    auto response = mBackendConnection->callInitialAnalyticsRemoteMethod(scope, parameters);
    if (mCanPost)
        _start(response);
    _addResponseToOutboundQueue(response);
    return response;
}

std::shared_ptr<XKVBackendResponse> XKVPersistentAnalyticsConnection::analyticsEnd(const std::string& scope)
{
    // A second call gets null, so callers must check the result.
    if (sEndPostBuilt)
        return nullptr;
    sEndPostBuilt = true;
    auto response = mBackendConnection->callAnalyticsRemoteMethod(scope, std::nullopt);
    // The last chance this run has: sent even when posting is not allowed.
    _start(response);
    _addResponseToOutboundQueue(response);
    return response;
}

// A missing method or timestamp counts as empty text, and both must match. Data is compared only
// if the added post has it: with equal method and timestamp, an added post without data duplicates
// a queued one with data, but not the other way round.
bool XKVPersistentAnalyticsConnection::_isDuplicate(const XKVPostMap& queued, const XKVPostMap& added)
{
    const auto field = [](const XKVPostMap& post, const char* key) -> const XKVPostValue* {
        const auto found = post.find(key);
        return found == post.end() ? nullptr : &found->second;
    };
    const XKVPostValue* queuedMethod = field(queued, "method");
    const XKVPostValue* addedMethod = field(added, "method");
    if ((queuedMethod ? queuedMethod->printed() : std::string()) != (addedMethod ? addedMethod->printed() : std::string()))
        return false;
    const XKVPostValue* addedData = field(added, "data");
    const XKVPostValue* queuedData = field(queued, "data");
    if (addedData && (!queuedData || queuedData->printed() != addedData->printed()))
        return false;
    const XKVPostValue* queuedTime = field(queued, "timestamp");
    const XKVPostValue* addedTime = field(added, "timestamp");
    return (queuedTime ? queuedTime->printed() : std::string()) == (addedTime ? addedTime->printed() : std::string());
}

void XKVPersistentAnalyticsConnection::_addResponseToOutboundQueue(const std::shared_ptr<XKVBackendResponse>& response)
{
    std::lock_guard<std::recursive_mutex> lock(mOutboundLock);
    const bool duplicate = std::any_of(mOutboundQueue.begin(), mOutboundQueue.end(), [&](const auto& queued) {
        return _isDuplicate(queued->params(), response->params());
    });
    if (!duplicate)
        mOutboundQueue.push_back(response);
    // Posts that cannot be sent during a background task are written out at once. saveQueue takes
    // mOutboundLock again on this thread, which the recursive mutex allows.
    if (mBackgroundTaskIdentifier != kInvalidBackgroundTask && !mCanPost)
        saveQueue();
}

// Sending takes nothing out of the queue: _handleReturnResponse does so after a good answer, so a
// failed post goes out again with the next flush.
void XKVPersistentAnalyticsConnection::flushQueue()
{
    std::lock_guard<std::recursive_mutex> lock(mOutboundLock);
    if (!mCanPost || mOutboundQueue.empty())
        return;
    // A completion may change the queue while it is walked: walk a copy.
    const ResponseList posts = mOutboundQueue;
    for (const auto& response : posts)
        _start(response);
}

// A response may sit in either queue, so both are tried. After a failure it stays where it is, to
// be sent or saved later.
void XKVPersistentAnalyticsConnection::_handleReturnResponse(const std::shared_ptr<XKVBackendResponse>& response)
{
    if (response->ok()) {
        {
            std::lock_guard<std::recursive_mutex> lock(mOutboundLock);
            removeFrom(mOutboundQueue, response);
        }
        bool restoredAllSent = false;
        {
            std::lock_guard<std::recursive_mutex> lock(mBacklogLock);
            // Both conditions count: the answer to an ordinary event may find the backlog queue
            // empty too, but removes nothing from it and must not start another restore.
            restoredAllSent = removeFrom(mBacklogOutboundQueue, response) && mBacklogOutboundQueue.empty();
            _forgetRestored(response);
        }
        if (restoredAllSent)
            restoreBacklogQueue();
    }
    if (mBackgroundTaskIdentifier != kInvalidBackgroundTask)
        saveQueue();
}

void XKVPersistentAnalyticsConnection::saveQueue()
{
    XKVUserDefaults& defaults = XKVUserDefaults::standardUserDefaults();
    defaults.setString(kSessionIdentifierKey, mSessionID);
    defaults.synchronize();

    // Outbound before backlog: code that needs both locks must take them in this order, or two
    // threads could block each other.
    std::lock_guard<std::recursive_mutex> outbound(mOutboundLock);
    std::lock_guard<std::recursive_mutex> backlog(mBacklogLock);
    _dropExpiredRestoredPosts();
    // Restored posts still unacknowledged are kept too: in memory only they
    // would be lost at exit. The older ones first.
    ResponseList unsent = mBacklogOutboundQueue;
    unsent.insert(unsent.end(), mOutboundQueue.begin(), mOutboundQueue.end());
    if (unsent.empty()) {
        checkForBackgroundTask();
        return;
    }
    // The queues and the held files are let go after a successful save. Releasing the files
    // earlier would leave the restored posts in memory alone if the save failed.
    const bool saved = XKVBacklogManager::sharedBacklogManager().saveQueueToBacklog(unsent);
    checkForBackgroundTask();
    if (saved) {
        mOutboundQueue.clear();
        mBacklogOutboundQueue.clear();
        // Their posts are in the new file now.
        for (const auto& held : mHeldFiles)
            XKVBacklogManager::sharedBacklogManager().releaseBacklogFile(held.first);
        mHeldFiles.clear();
    }
}

void XKVPersistentAnalyticsConnection::checkForBackgroundTask()
{
    // This platform keeps running in the background: ending the task only
    // marks that nothing more needs to be saved for this trip.
    if (mBackgroundTaskIdentifier != kInvalidBackgroundTask)
        mBackgroundTaskIdentifier = kInvalidBackgroundTask;
}

void XKVPersistentAnalyticsConnection::restoreBacklogQueue()
{
    const auto stored = XKVUserDefaults::standardUserDefaults().stringForKey(kSessionIdentifierKey);
    // An equal identifier, stored by saveQueue, means the same run: posts may still be in memory,
    // so they are flushed after a delay. flushQueue checks mCanPost itself when its time comes.
    if (stored && *stored == mSessionID) {
        std::weak_ptr<XKVPersistentAnalyticsConnection> self = shared_from_this();
        Torvane::MainThreadQueue::postDelayed(kSameRunFlushSeconds, [self] {
            if (auto queue = self.lock())
                queue->flushQueue();
        });
    }
    if (!mCanPost)
        return;
    XKVBacklogManager& manager = XKVBacklogManager::sharedBacklogManager();
    std::lock_guard<std::recursive_mutex> lock(mBacklogLock);
    _dropExpiredRestoredPosts();
    // A file left with nothing to send is done with: the next one is read.
    // (One that could not be deleted is not read twice.)
    std::set<std::string> read;
    // If the first file holds nothing but expired posts, it is released and the next is read; if
    // that has two live ones, they are queued, tied to its path, and the loop ends.
    for (;;) {
        std::string heldPath;
        const auto entries = manager.restoreQueueFromBacklog(&heldPath);
        if (!entries || !read.insert(heldPath).second)
            break;
        ResponseList fromFile;
        size_t expired = 0;
        for (const XKVPostMap& entry : *entries) {
            if (_isExpired(entry)) {
                ++expired;
                continue;
            }
            fromFile.push_back(mBackendConnection->callAnalyticsRemoteMethodWithPOSTData(_withCurrentKey(entry)));
        }
        if (expired > 0)
            Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_INFO,
                                    "%zu analytics posts older than %ld days dropped from the backlog\n", expired,
                                    kMaxRestoredPostAgeSeconds / (24 * 60 * 60));
        // Copied into the queue before the list itself is moved into mHeldFiles, where it shows
        // when the file's last post is done.
        mBacklogOutboundQueue.insert(mBacklogOutboundQueue.end(), fromFile.begin(), fromFile.end());
        if (!fromFile.empty()) {
            mHeldFiles.emplace_back(heldPath, std::move(fromFile));
            break;
        }
        manager.releaseBacklogFile(heldPath);
    }
    // Includes posts restored earlier and not yet acknowledged. The copy keeps the walk steady if
    // an answer changes the queue.
    const ResponseList posts = mBacklogOutboundQueue;
    for (const auto& response : posts)
        _start(response);
}

bool XKVPersistentAnalyticsConnection::_isExpired(const XKVPostMap& post)
{
    // Without a readable time a post has no age to end it: it goes too.
    const auto found = post.find("timestamp");
    if (found == post.end())
        return true;
    const std::string text = found->second.printed();
    char* end = nullptr;
    // Cleared because strtoll sets errno on overflow but does not reset it on success. The whole
    // text must be a number: "1700000000" passes, while "12x", "-5" and an empty text count as
    // expired.
    errno = 0;
    const long long seconds = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || end == nullptr || *end != '\0' || seconds < 0)
        return true;
    // A post exactly at the limit is kept, and so is one with a time in the future, whose age is
    // negative.
    return static_cast<long long>(Torvane::Clock::now()) - seconds > kMaxRestoredPostAgeSeconds;
}

// A post stored without a key gets the current one and a new signature. If it has a key already,
// or the connection has none, the post and its signature stay as they are.
XKVPostMap XKVPersistentAnalyticsConnection::_withCurrentKey(XKVPostMap post) const
{
    const std::string& key = mBackendConnection->appKey();
    const auto found = post.find("api_key");
    if (key.empty() || (found != post.end() && !found->second.printed().empty()))
        return post;
    post["api_key"] = key;
    // The old signature goes first, so that it is not among the arguments the new one is made
    // from.
    post.erase("api_sig");
    post["api_sig"] = mBackendConnection->analyticsSignatureFromArguments(post, "POST");
    return post;
}

// Callers hold mBacklogLock. The walk uses a copy because removeFrom changes the queue, and a file
// whose last post expires here is released through _forgetRestored.
void XKVPersistentAnalyticsConnection::_dropExpiredRestoredPosts()
{
    const ResponseList restored = mBacklogOutboundQueue;
    size_t expired = 0;
    for (const auto& response : restored) {
        if (!_isExpired(response->params()))
            continue;
        ++expired;
        removeFrom(mBacklogOutboundQueue, response);
        _forgetRestored(response);
    }
    if (expired > 0)
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_INFO,
                                "%zu restored analytics posts passed %ld days unacknowledged: dropped\n", expired,
                                kMaxRestoredPostAgeSeconds / (24 * 60 * 60));
}

// With two posts in a file, the first answer shortens its list and the second empties it, which
// releases the file. Callers hold mBacklogLock.
void XKVPersistentAnalyticsConnection::_forgetRestored(const std::shared_ptr<XKVBackendResponse>& response)
{
    for (auto held = mHeldFiles.begin(); held != mHeldFiles.end();) {
        if (removeFrom(held->second, response) && held->second.empty()) {
            XKVBacklogManager::sharedBacklogManager().releaseBacklogFile(held->first);
            held = mHeldFiles.erase(held);
        } else {
            ++held;
        }
    }
}
