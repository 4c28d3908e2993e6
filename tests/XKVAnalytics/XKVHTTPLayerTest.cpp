/*
 * Drives the request classes and the reachability handler against a local server, pumping the main
 * thread queue by hand so that callbacks arrive at known points. A request reports both to its
 * delegate and to its target callbacks. A handler reads results held by a shared reachability
 * service and, once its notifier is started, turns that service's changes for its own address into
 * notices of its own. Connections, results, settings, observers and the clock are static state, so
 * the fixture clears them after each test.
 */
#include "XKVConnectionQueueManager.h"
#include "XKVHTTPPostRequest.h"
#include "XKVHTTPRequest.h"
#include "XKVHTTPRequestDelegate.h"
#include "XKVReachabilityHandler.h"

#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Clock.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/NotificationCenter.h"

#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Torvane::NotificationCenter;
using Torvane::ReachabilityService;
using TestSupport::pumpMainThreadUntil;
using Flags = XKVReachabilityHandler;

namespace {

// Counts calls instead of setting flags, so that a callback delivered twice fails a check for
// exactly one.
struct ProgressRecorder : XKVHTTPRequestDelegate {
    std::vector<uint64_t> progress;
    int finished = 0;
    int failed = 0;
    void httpRequestChangedCompleteProgress(XKVHTTPRequest&, uint64_t value) override { progress.push_back(value); }
    void httpRequestDidFinishLoading(XKVHTTPRequest&) override { ++finished; }
    void httpRequestDidFailWithError(XKVHTTPRequest&, const std::string&) override { ++failed; }
};

class XKVHTTPLayerTest : public ::testing::Test {
protected:
    void SetUp() override { Torvane::MainThreadQueue::reset(); }
    void TearDown() override
    {
        // Connections and reachability checks are shut down before the main thread queue is
        // emptied; the other way round, a late result could stay queued for the next test.
        XKVConnectionQueueManager::shutdown();
        Torvane::ReachabilityService::shutdown();
        Torvane::MainThreadQueue::reset();
        Torvane::ServiceSettings::reset();
        NotificationCenter::reset();
        Torvane::Clock::reset();
    }
};

TEST_F(XKVHTTPLayerTest, ProgressIsReportedOnChangeAndOnceWithoutALength)
{
    LocalHttpServer server;
    LocalHttpServer::Reply reply;
    reply.body = std::string(4096, 'z');
    server.setReply("/sized", reply);

    ProgressRecorder recorder;
    int done = 0, errors = 0;
    auto request = XKVHTTPRequest::dataWithURL(server.url("/sized"));
    // The delegate is handed over as a plain pointer, so the recorder is declared before the
    // request and stays alive during the wait.
    request->setDelegate(&recorder);
    request->setTarget([&](const std::shared_ptr<XKVHTTPRequest>&) { ++done; },
                       [&](const std::shared_ptr<XKVHTTPRequest>&) { ++errors; });
    request->startRequest();
    EXPECT_TRUE(request->connectionStarted());
    // Waiting for either outcome lets a failed request end the wait at once; the checks below then
    // tell success from failure.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return done + errors > 0; }));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(recorder.finished, 1);
    EXPECT_EQ(request->lastResponseCode(), 200);
    EXPECT_EQ(request->data().size(), 4096u);
    // The steps between 0 and 100 depend on how the body arrives, so the test fixes just the two
    // ends and the strictly rising order.
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_EQ(recorder.progress.front(), 0u);
    EXPECT_EQ(recorder.progress.back(), 100u);
    for (size_t i = 1; i < recorder.progress.size(); ++i)
        EXPECT_GT(recorder.progress[i], recorder.progress[i - 1]) << "reported only on change";
    EXPECT_FALSE(request->connectionStarted());

    // A HEAD-like empty answer announces nothing: progress stays 0, reported once.
    LocalHttpServer::Reply empty;
    server.setReply("/empty", empty);
    ProgressRecorder quiet;
    auto unsized = XKVHTTPRequest::dataWithURL(server.url("/empty"));
    unsized->setDelegate(&quiet);
    unsized->startRequest();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return quiet.finished == 1; }));
    EXPECT_EQ(quiet.progress, std::vector<uint64_t>{0});
}

TEST_F(XKVHTTPLayerTest, FlagsBecomeTheThreeValuedStatus)
{
    struct Case {
        uint32_t flags;
        int status;
    };
    // Status 0 is no connection, 1 the WWAN and 2 another network. Without the reachable flag the
    // WWAN flag counts for nothing. A required connection gives 0 unless it can come up by itself:
    // on traffic it gives 2, but on demand with intervention required it is 0 again.
    const Case cases[] = {
        {0, 0},
        {Flags::kFlagReachable, 2},
        {Flags::kFlagReachable | Flags::kFlagConnectionRequired, 0},
        {Flags::kFlagReachable | Flags::kFlagIsWWAN, 1},
        {Flags::kFlagReachable | Flags::kFlagConnectionRequired | Flags::kFlagConnectionOnTraffic, 2},
        {Flags::kFlagReachable | Flags::kFlagConnectionRequired | Flags::kFlagConnectionOnDemand |
             Flags::kFlagInterventionRequired, 0},
        {Flags::kFlagIsWWAN | Flags::kFlagConnectionRequired, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XKVReachabilityHandler::networkStatusForFlags(c.flags), c.status) << c.flags;
}

TEST_F(XKVHTTPLayerTest, TheInternetConnectionIsTheAnalyticsService)
{
    EXPECT_EQ(XKVReachabilityHandler::reachabilityForInternetConnection()->currentReachabilityStatus(), 0);
    EXPECT_FALSE(Torvane::MainThreadQueue::waitForTask(0.2)) << "no address: nothing is sent";

    LocalHttpServer server;
    Torvane::ServiceSettings::set("analytics_url", server.url("/analytics"));
    auto handler = XKVReachabilityHandler::reachabilityForInternetConnection();
    EXPECT_EQ(handler->currentReachabilityStatus(), 0) << "unknown until checked";
    // The first read above returned 0 and began a check, whose result arrives through the main
    // thread queue. The status therefore has to be read again while pumping.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return handler->currentReachabilityStatus() == 2; }));
    EXPECT_FALSE(handler->connectionRequired());
}

TEST_F(XKVHTTPLayerTest, APostRequestSendsOneMadeAfreshFromItsURLAtEveryStart)
{
    LocalHttpServer server;
    LocalHttpServer::Reply reply;
    reply.body = "first";
    server.setReply("/again", reply);

    auto request = XKVHTTPPostRequest::dataWithURL(server.url("/again"));
    const XKVHTTPRequest::URLRequest made = request->request();
    EXPECT_EQ(made.url, server.url("/again"));
    EXPECT_EQ(made.method, "GET");
    EXPECT_EQ(made.timeoutMilliseconds, 60000);

    int done = 0;
    request->setTarget([&](const std::shared_ptr<XKVHTTPRequest>&) { ++done; },
                       [&](const std::shared_ptr<XKVHTTPRequest>&) { ADD_FAILURE() << "failed"; });
    request->startRequest();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return done == 1; }));
    EXPECT_EQ(request->data(), "first");

    reply.body = "second";
    server.setReply("/again", reply);
    // Restarting the same object replaces its data: the result is "second", not "firstsecond", and
    // the target callback runs a second time.
    request->startRequest();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return done == 2; }));
    EXPECT_EQ(request->data(), "second");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].method, "GET");
}

TEST_F(XKVHTTPLayerTest, ANotifierPostsItsHandlersChangesUntilStopped)
{
    // With the clock fixed, a stored result ages just when the test moves the time.
    Torvane::Clock::set(5000);
    std::vector<const void*> notices;
    int serviceNotices = 0;
    NotificationCenter::addObserver(XKVReachabilityHandler::kReachabilityChangedNotification,
                                    [&](const std::string&, const void* object) { notices.push_back(object); });
    // This observer counts changes of every address. It lets the test wait until a change has
    // really been announced before it checks that the handler's own notice did not come.
    NotificationCenter::addObserver(ReachabilityService::kChangedNotification,
                                    [&](const std::string&, const void*) { ++serviceNotices; });

    EXPECT_FALSE(XKVReachabilityHandler::reachabilityForInternetConnection()->startNotifier()) << "nothing to check";

    LocalHttpServer server;
    auto handler = XKVReachabilityHandler::reachabilityWithAddress(server.url("/service"));
    ASSERT_TRUE(handler->startNotifier());
    EXPECT_TRUE(handler->startNotifier()) << "already started";
    ASSERT_TRUE(pumpMainThreadUntil([&] { return !notices.empty(); }));
    EXPECT_EQ(notices, std::vector<const void*>{handler.get()}) << "once per change";
    EXPECT_EQ(handler->currentReachabilityStatus(), 2);

    auto other = XKVReachabilityHandler::reachabilityWithAddress(server.url("/other"));
    // Reading the status is enough to begin a check, even without a notifier. The service
    // announces the change, but this handler posts nothing.
    other->currentReachabilityStatus();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return serviceNotices == 2; }));
    EXPECT_EQ(notices.size(), 1u) << "another address's change";

    // Nobody reads: the notifier itself checks again once the result is old.
    server.stop();
    // Reaching the maximum age exactly already makes the result old. The wait below looks at the
    // notices alone, so no read of the status can be what begins the new check.
    Torvane::Clock::set(5000 + ReachabilityService::maxAgeSeconds());
    ASSERT_TRUE(pumpMainThreadUntil([&] { return notices.size() == 2; }));
    EXPECT_EQ(notices[1], handler.get());
    EXPECT_EQ(handler->currentReachabilityStatus(), 0);

    // Forgotten results make the next one a change; stopped or destroyed
    // handlers hear of it no more and check nothing more.
    handler->stopNotifier();
    ReachabilityService::shutdown();
    {
        auto brief = XKVReachabilityHandler::reachabilityWithAddress(server.url("/service"));
        ASSERT_TRUE(brief->startNotifier());
    }
    // The four service notices are /service up, /other up, /service down, and /service once more
    // after the results were forgotten. The last check was begun by the short-lived handler and
    // finishes after its destruction, without a notice from it.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return serviceNotices == 4; }));
    EXPECT_EQ(notices.size(), 2u);
    Torvane::Clock::set(6000);
    Torvane::MainThreadQueue::drain();
    // A notifier still running would have put its next check in the queue.
    EXPECT_EQ(Torvane::MainThreadQueue::pendingCount(), 0u);
}

} // namespace
