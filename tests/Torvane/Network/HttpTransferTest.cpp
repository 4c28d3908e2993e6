/*
 * Runs real HTTP transfers against local servers and checks which events come out, in what order
 * and on which thread. Most tests hand a request to start, which runs the transfer on a worker and
 * records its events in an Outcome while the test pumps the main-thread queue until the transfer
 * has ended. A transfer ends with either finished or failed, and an HTTP error status still counts
 * as finished. The cancellation test and the test of worker events build their transfers by hand,
 * because they need other callbacks.
 */
#include "Network/HttpTransfer.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/WorkerPool.h"

#include "support/LocalHttpServer.h"
#include "support/MainThreadPump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using Torvane::HttpTransfer;
using TestSupport::pumpMainThreadUntil;

namespace {

// What the main thread saw of one transfer, in order.
struct Outcome {
    // A run of data events is stored as one entry, since the number of pieces a body arrives in is
    // not fixed.
    std::vector<std::string> events;
    long status = 0;
    // The body length announced with the response, known before any data arrives.
    int64_t expected = 0;
    std::string body;
    std::string failure;
    // Looks at the last event only; response and data do not end a transfer.
    bool ended() const { return !events.empty() && (events.back() == "finished" || events.back() == "failed"); }
};

class HttpTransferTest : public ::testing::Test {
protected:
    void SetUp() override { Torvane::MainThreadQueue::reset(); }
    // The workers stop before the queue is reset. In the other order a transfer still running
    // could post into the queue after it was emptied and leak events into the next test.
    void TearDown() override
    {
        mWorkers.shutdown();
        Torvane::MainThreadQueue::reset();
    }

    // Takes the request by value, so a test can change one Request and start it again without
    // disturbing transfers already under way. The callbacks share ownership of the Outcome, which
    // keeps it alive for events delivered late. They run while the main thread pumps the queue, so
    // the Outcome needs no lock.
    std::shared_ptr<Outcome> start(HttpTransfer::Request request)
    {
        auto outcome = std::make_shared<Outcome>();
        HttpTransfer::Events events;
        events.response = [outcome](long status, int64_t expected) {
            outcome->events.push_back("response");
            outcome->status = status;
            outcome->expected = expected;
        };
        events.data = [outcome](const std::string& bytes) {
            if (outcome->events.empty() || outcome->events.back() != "data")
                outcome->events.push_back("data");
            outcome->body += bytes;
        };
        events.finished = [outcome] { outcome->events.push_back("finished"); };
        events.failed = [outcome](const std::string& reason) {
            outcome->events.push_back("failed");
            outcome->failure = reason;
        };
        auto transfer = std::make_shared<HttpTransfer>(std::move(request), std::move(events));
        // The job holds its own reference, so the transfer lives until run returns although start
        // drops its pointer at once.
        mWorkers.submit([transfer] { transfer->run(); });
        return outcome;
    }

    Torvane::WorkerPool mWorkers{4};
};

TEST_F(HttpTransferTest, PostReachesTheServerAndTheReplyTheMainThreadInOrder)
{
    LocalHttpServer server;
    LocalHttpServer::Reply reply;
    // Large enough that the body can arrive in several pieces; the recorded events must still show
    // a single data entry and the body must be joined without loss.
    reply.body = std::string(100000, 'x');
    server.setReply("/post", reply);
    HttpTransfer::Request request;
    request.method = "POST";
    request.url = server.url("/post");
    request.headers = {{"Content-Type", "text/plain"}, {"X-Test", "1"}};
    request.body = "hello";
    auto outcome = start(request);
    // ASSERT rather than EXPECT: if the wait gives up, the outcome is half filled and the checks
    // below would only add noise.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return outcome->ended(); }));
    EXPECT_EQ(outcome->events, (std::vector<std::string>{"response", "data", "finished"}));
    EXPECT_EQ(outcome->status, 200);
    EXPECT_EQ(outcome->expected, 100000);
    EXPECT_EQ(outcome->body, reply.body);
    const auto seen = server.requests();
    // Guards the seen[0] accesses that follow.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "hello");
    EXPECT_EQ(seen[0].header("X-Test"), "1");
}

TEST_F(HttpTransferTest, ErrorStatusIsAnAnswerAndBrokenTransfersAreFailures)
{
    LocalHttpServer server;
    LocalHttpServer::Reply notFound;
    notFound.status = 404;
    notFound.body = "gone";
    server.setReply("/404", notFound);
    // Announces 1000 bytes but breaks off after 10, so the transfer may report a response and some
    // data before it fails. For that reason only its last event is checked below.
    LocalHttpServer::Reply cut;
    cut.body = std::string(1000, 'y');
    cut.cutAfter = 10;
    server.setReply("/cut", cut);
    LocalHttpServer::Reply silent;
    silent.delayMilliseconds = LocalHttpServer::kHeldMilliseconds;
    server.setReply("/silent", silent);

    HttpTransfer::Request request;
    request.url = server.url("/404");
    auto missing = start(request);
    request.url = server.url("/cut");
    auto broken = start(request);
    request.url = server.url("/silent");
    // Only the time-out can end it before the wait below gives up.
    request.timeoutMilliseconds = 1000;
    auto late = start(request);
    // Plain http to a host that is not local is turned down by the transfer itself, hence the
    // fixed reason and no response event.
    request.url = "http://example.test/";
    auto refused = start(request);

    ASSERT_TRUE(pumpMainThreadUntil([&] { return missing->ended() && broken->ended() && late->ended() && refused->ended(); }));
    EXPECT_EQ(missing->events.back(), "finished");
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "gone");
    EXPECT_EQ(broken->events.back(), "failed");
    // The time-out strikes before the server has answered, so failed stands alone.
    EXPECT_EQ(late->events, std::vector<std::string>{"failed"});
    EXPECT_EQ(refused->events, std::vector<std::string>{"failed"});
    EXPECT_EQ(refused->failure, "address refused");
    server.stop();
}

TEST_F(HttpTransferTest, TlsIsVerifiedAgainstTheGivenAuthority)
{
    // The argument makes the server speak TLS, with a certificate from the authority in caFile.
    LocalHttpServer server(true);
    LocalHttpServer::Reply reply;
    reply.body = "secure";
    server.setReply("/tls", reply);
    HttpTransfer::Request request;
    request.url = server.url("/tls");
    // Started before caFile is set, so this copy of the request does not know the authority. The
    // handshake fails and no response is reported, while the same address works for the second
    // copy.
    auto untrusted = start(request);
    request.caFile = server.caFile();
    auto trusted = start(request);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return untrusted->ended() && trusted->ended(); }));
    EXPECT_EQ(untrusted->events, std::vector<std::string>{"failed"});
    EXPECT_EQ(trusted->events.back(), "finished");
    EXPECT_EQ(trusted->body, "secure");
}

TEST_F(HttpTransferTest, CredentialsAnswerAChallengeAndARefusalIsAFailure)
{
    LocalHttpServer server;
    LocalHttpServer::Reply reply;
    reply.challenge = true;
    reply.user = "user";
    reply.password = "secret";
    reply.body = "welcome";
    server.setReply("/auth", reply);
    HttpTransfer::Request request;
    request.url = server.url("/auth");
    request.authUser = "user";
    request.authPassword = "secret";
    auto good = start(request);
    // Waiting here, before the other transfers start, makes the first request the server saw the
    // opening one of this transfer.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return good->ended(); }));
    EXPECT_EQ(good->events.back(), "finished");
    EXPECT_EQ(good->body, "welcome");
    // The first attempt goes out without credentials; they are sent only once the server has asked
    // for them.
    EXPECT_EQ(server.requests().front().header("Authorization"), "") << "no password before the challenge";

    // With credentials set, a repeated 401 means they were refused, which is reported as failed
    // without a response event. Without credentials the same status is passed on like any other.
    request.authPassword = "wrong";
    auto bad = start(request);
    request.authUser.clear();
    request.authPassword.clear();
    auto none = start(request);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return bad->ended() && none->ended(); }));
    EXPECT_EQ(bad->events, std::vector<std::string>{"failed"});
    EXPECT_EQ(none->events.back(), "finished") << "without credentials a 401 is an ordinary answer";
    EXPECT_EQ(none->status, 401);
}

TEST_F(HttpTransferTest, CancelledTransferReportsNothingMore)
{
    LocalHttpServer server;
    LocalHttpServer::Reply slow;
    slow.delayMilliseconds = LocalHttpServer::kHeldMilliseconds;
    server.setReply("/slow", slow);
    HttpTransfer::Request request;
    request.url = server.url("/slow");
    // Counted by reference from callbacks on the main thread; the count is read after the worker
    // is idle and the queue has been drained.
    int events = 0;
    HttpTransfer::Events counting;
    counting.response = [&](long, int64_t) { ++events; };
    counting.finished = [&] { ++events; };
    counting.failed = [&](const std::string&) { ++events; };
    auto transfer = std::make_shared<HttpTransfer>(request, counting);
    mWorkers.submit([transfer] { transfer->run(); });
    // Under way: the server holds the request until the end of the test.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return !server.requests().empty(); }));
    // The order matters: cancel first, then wait until run has returned, then drain. Draining
    // earlier could miss an event posted by the worker on its way out.
    transfer->cancel();
    mWorkers.waitUntilIdle();
    Torvane::MainThreadQueue::drain();
    EXPECT_EQ(events, 0);
    server.stop();
}

TEST_F(HttpTransferTest, RedirectsFollowOnlyFiveHopsAndOnlyToHttps)
{
    LocalHttpServer secure(true);
    LocalHttpServer plain;
    plain.setReply("/end", LocalHttpServer::Reply{});
    // Chains /hop0 to /hop5, each pointing to the next, with the final answer at /hop6. Starting
    // at /hop1 takes five redirects and is allowed; starting at /hop0 takes six and fails.
    for (int hop = 0; hop < 6; ++hop) {
        LocalHttpServer::Reply moved;
        moved.status = 302;
        moved.headers = {{"Location", secure.url("/hop" + std::to_string(hop + 1))}};
        secure.setReply("/hop" + std::to_string(hop), moved);
    }
    LocalHttpServer::Reply arrived;
    arrived.body = "arrived";
    secure.setReply("/hop6", arrived);
    // The target is a local plain server, so what is refused here is the step from https down to
    // http.
    LocalHttpServer::Reply downgrade;
    downgrade.status = 302;
    downgrade.headers = {{"Location", plain.url("/end")}};
    secure.setReply("/down", downgrade);

    HttpTransfer::Request request;
    request.caFile = secure.caFile();
    request.url = secure.url("/hop1");
    auto five = start(request);
    request.url = secure.url("/hop0");
    auto six = start(request);
    request.url = secure.url("/down");
    auto insecure = start(request);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return five->ended() && six->ended() && insecure->ended(); }));
    EXPECT_EQ(five->events.back(), "finished");
    EXPECT_EQ(five->body, "arrived");
    EXPECT_EQ(six->events, std::vector<std::string>{"failed"});
    EXPECT_EQ(insecure->events, std::vector<std::string>{"failed"});
    // The redirect is rejected before any connection is used: the plain server has seen no
    // request.
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(HttpTransferTest, WorkerEventsCarryTheHeadersAndAnIdlePeerFails)
{
    LocalHttpServer server;
    LocalHttpServer::Reply tagged;
    tagged.body = "tagged";
    tagged.headers = {{"ETag", "\"v7\""}, {"Last-Modified", "Tue, 15 Dec 2026 10:00:00 GMT"}};
    server.setReply("/tagged", tagged);
    LocalHttpServer::Reply stalled;
    stalled.body = std::string(1000, 's');
    // Ten bytes get through before the silence, which is why a data event precedes the failure
    // below.
    stalled.stallAfter = 10;
    stalled.stallMilliseconds = LocalHttpServer::kHeldMilliseconds;
    server.setReply("/stalled", stalled);

    struct Seen {
        std::vector<std::string> events;
        HttpTransfer::Headers headers;
        std::string failure;
        // Starts true and is combined with each event, so a single callback on the main thread
        // makes it false for good.
        bool onWorker = true;
    };
    const auto mainThread = std::this_thread::get_id();
    // Runs one transfer to its end on a thread of its own and returns what it saw. The callbacks
    // capture locals by reference, which holds because the thread is joined before run returns;
    // the join also makes the results visible to the main thread without a lock.
    auto run = [&](const std::string& path, long idleTimeoutMilliseconds) {
        Seen seen;
        HttpTransfer::Request request;
        request.url = server.url(path);
        request.eventsOnWorker = true;
        request.idleTimeoutMilliseconds = idleTimeoutMilliseconds;
        HttpTransfer::Events events;
        auto note = [&seen, mainThread](const std::string& event) {
            seen.events.push_back(event);
            seen.onWorker = seen.onWorker && std::this_thread::get_id() != mainThread;
        };
        events.headers = [&](const HttpTransfer::Headers& headers) {
            note("headers");
            seen.headers = headers;
        };
        events.response = [&](long, int64_t) { note("response"); };
        // Reading back() relies on headers and response having been noted before the first data
        // event.
        events.data = [&](const std::string&) {
            if (seen.events.back() != "data")
                note("data");
        };
        events.finished = [&] { note("finished"); };
        events.failed = [&](const std::string& reason) {
            note("failed");
            seen.failure = reason;
        };
        HttpTransfer transfer(request, events);
        std::thread worker([&] { transfer.run(); });
        worker.join();
        return seen;
    };
    // The server stays silent far longer than the limit: only the idle
    // time-out ends the transfer with a failure.
    const Seen idle = run("/stalled", 500);
    EXPECT_EQ(idle.events, (std::vector<std::string>{"headers", "response", "data", "failed"}));
    EXPECT_EQ(idle.failure, "idle time-out");

    const Seen seen = run("/tagged", 0);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"headers", "response", "data", "finished"}));
    EXPECT_TRUE(seen.onWorker);
    // Compares names exactly. The server sends "ETag" and the lookup asks for "etag", so the
    // transfer has to deliver header names in lower case.
    const auto field = [&](const std::string& name) {
        for (const auto& header : seen.headers)
            if (header.first == name)
                return header.second;
        return std::string("(none)");
    };
    EXPECT_EQ(field("etag"), "\"v7\"");
    EXPECT_EQ(field("last-modified"), "Tue, 15 Dec 2026 10:00:00 GMT");
    // With eventsOnWorker set nothing may pass through the main-thread queue.
    EXPECT_EQ(Torvane::MainThreadQueue::pendingCount(), 0u);
    server.stop();
}

} // namespace
