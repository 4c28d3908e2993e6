/*
 * Gives the analytics tests a fixture that isolates each test, together with helpers that turn
 * recorded requests, queued posts and backlog files into plain lists to compare. A test usually
 * points the client at a local server with useServer, creates the analytics object, logs events,
 * calls settle and then looks at what arrived. Much of the client's state is shared by the whole
 * process, so resetAll must run between tests and wherever a test plays a second run of the
 * program.
 */
#pragma once

// A fresh user folder, a fixed clock in UTC and every process-wide piece of
// the analytics client reset, for the queue, backlog and facade tests.

#include "XKVAnalytics.h"
#include "XKVBacklogManager.h"
#include "XKVBackendConnection.h"
#include "XKVBackendResponse.h"
#include "XKVConnectionQueueManager.h"
#include "XKVDevice.h"
#include "XKVInstallValues.h"
#include "XKVUserDefaults.h"

#include "IO/XML/PropertyListReader.h"
#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Clock.h"
#include "Utilities/Logger.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/NotificationCenter.h"

#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace AnalyticsTestSupport {

// 2023-11-14 22:13:20 UTC.
constexpr std::time_t kNow = 1700000000;

// The code 1 under status marks a post as accepted; posts answered this way do not stay in the
// backlog.
inline std::string okReply()
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>status</key><dict><key>code</key>"
           "<integer>1</integer></dict></dict></plist>";
}

// The reply is well formed and differs in its code, 0, and a reason, so it stands for a refusal by
// the service and not for a broken answer.
inline std::string notOkReply()
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>status</key><dict><key>code</key>"
           "<integer>0</integer><key>reason</key><string>later</string></dict></dict></plist>";
}

// The posts only: posts also make the client check the service with a HEAD.
inline std::vector<LocalHttpServer::Recorded> posts(const LocalHttpServer& server)
{
    std::vector<LocalHttpServer::Recorded> result;
    for (const auto& request : server.requests())
        if (request.method == "POST")
            result.push_back(request);
    return result;
}

// A request without the field still yields an entry, so the list has as many names as there were
// requests and a lost field shows in the comparison.
inline std::vector<std::string> methods(const std::vector<LocalHttpServer::Recorded>& requests)
{
    std::vector<std::string> names;
    for (const auto& request : requests)
        names.push_back(request.fields.count("method") ? request.fields.at("method") : std::string("(none)"));
    return names;
}

// Posts run on several workers: the server may see them in any order.
inline std::vector<std::string> sortedMethods(const std::vector<LocalHttpServer::Recorded>& requests)
{
    std::vector<std::string> names = methods(requests);
    std::sort(names.begin(), names.end());
    return names;
}

// Reads the posts the client still holds, in queue order, without sending them. It lets a test
// check events logged while the network is not allowed.
inline std::vector<std::string> methods(const std::vector<std::shared_ptr<XKVBackendResponse>>& queue)
{
    std::vector<std::string> names;
    for (const auto& response : queue)
        names.push_back(response->params().count("method") ? response->params().at("method").printed() : "(none)");
    return names;
}

// Base fixture that owns the temporary folder and remembers the time zone and log level it
// replaces. Derived fixtures that override SetUp or TearDown must call these versions too.
class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        mSavedTZ = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        // Refused files and failed posts are what these tests make; their lines are noise.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process number keeps test programs running side by side apart. The test name alone
        // may repeat in another suite, so the folder is also emptied before use.
        mFolder = std::filesystem::temp_directory_path() /
                  ("xkv-analytics-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        resetAll();
        Torvane::ServiceSettings::load(mFolder.string(), "");
        Torvane::Clock::set(kNow);
    }

    void TearDown() override
    {
        // The queue manager and the reachability service are shut down before the shared state is
        // reset, and the folder is removed only after that, so nothing is cleared while they are
        // still running.
        XKVConnectionQueueManager::shutdown();
        Torvane::ReachabilityService::shutdown();
        resetAll();
        Torvane::ServiceSettings::reset();
        Torvane::Clock::reset();
        std::filesystem::remove_all(mFolder);
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        if (mSavedTZ)
            ::setenv("TZ", mSavedTZ->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    // What a new run of the program starts from: nothing in memory, the same
    // user folder.
    static void resetAll()
    {
        // The shared instance goes first, so that whatever its destruction still touches is
        // cleared by the resets after it. Service settings and the fixed clock are left out on
        // purpose of this list: a test that plays a second run keeps its server address and its
        // time.
        XKVAnalytics::destroySharedInstance();
        XKVAnalytics::resetProcessState();
        XKVBacklogManager::reset();
        XKVUserDefaults::reset();
        XKVBackendConnection::resetSharedAnalyticsConnection();
        Torvane::MainThreadQueue::reset();
        Torvane::NotificationCenter::reset();
        XKVInstallValues::reset();
        XKVDevice::reset();
    }

    // Changes the settings only, so the tests that post call it before they create the analytics
    // object. The certificate file is set just for a server that has one.
    void useServer(const LocalHttpServer& server)
    {
        Torvane::ServiceSettings::set("analytics_url", server.url("/analytics"));
        if (!server.caFile().empty())
            Torvane::ServiceSettings::set("tls_ca_file", server.caFile());
    }

    // Plays the frame loop until every started post has its answer.
    static bool settle(double seconds = 10.0)
    {
        // Stops when no response is under way or when the time is up, and in the second case
        // returns false. Callers wrap it in ASSERT_TRUE, because lists read after a timeout would
        // be incomplete.
        const bool done = TestSupport::pumpMainThreadUntil([] { return XKVBackendResponse::responsesUnderWay() == 0; },
                                                           seconds);
        // The last answers may have queued work of their own, which has to run before the test
        // looks at the result.
        Torvane::MainThreadQueue::drain();
        return done;
    }

    std::filesystem::path root() const { return mFolder / "analytics"; }

    // Backlog files below the root, as paths relative to it, sorted.
    std::vector<std::string> backlogFiles() const
    {
        std::vector<std::string> files;
        std::error_code error;
        // Before anything is saved the folder does not exist, and that means no files. Without
        // this check the iterator below would throw.
        if (!std::filesystem::is_directory(root(), error))
            return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root()))
            if (entry.path().extension() == ".backlog")
                files.push_back(std::filesystem::relative(entry.path(), root()).string());
        // A directory is listed in no fixed order.
        std::sort(files.begin(), files.end());
        return files;
    }

    // An unreadable file and an empty list both give an empty result, so a test that must tell
    // them apart has to check for the file with backlogFiles.
    std::vector<XKVPostMap> readBacklog(const std::string& relative) const
    {
        auto parsed = Torvane::PropertyListReader::readFile((root() / relative).string(), 64 * 1024 * 1024);
        if (!parsed)
            return {};
        std::vector<XKVPostMap> result;
        for (const auto& element : parsed->array()) {
            XKVPostMap post;
            for (const auto& field : element.dictionary()) {
                // Integers keep their type, so that a post read back can equal the map it was
                // saved from; other values are taken as text.
                if (field.second.type() == Torvane::PropertyListValue::Type::Integer)
                    post[field.first] = field.second.integer();
                else
                    post[field.first] = field.second.text();
            }
            result.push_back(post);
        }
        return result;
    }

    std::filesystem::path mFolder;
    // Empty means that TZ was not set at all, in which case TearDown unsets it again.
    std::optional<std::string> mSavedTZ;
    int mSavedSeverity = 0;
};

} // namespace AnalyticsTestSupport
