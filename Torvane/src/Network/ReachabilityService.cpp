/*
 * Tells from a cache whether a service address can be reached and refreshes the answer in the
 * background. flagsFor returns the stored flags at once and, if they are stale, has a single
 * worker send a HEAD request. The transfer's events lead to _record, which updates the entry and
 * notifies listeners of a change. The table has no lock, so its users must all run on one thread.
 */
#include "Network/ReachabilityService.h"

#include "Network/HttpTransfer.h"
#include "Network/ServiceAddress.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Clock.h"
#include "Utilities/MainThreadQueue.h"
#include "Utilities/NotificationCenter.h"
#include "Utilities/WorkerPool.h"

#include <map>
#include <memory>

namespace Torvane {

std::time_t ReachabilityService::sMaxAgeSeconds = 15;

namespace {

struct HostState {
    uint32_t flags = 0;
    std::time_t checkedAt = 0;
    bool checked = false;
    bool probing = false;
};

std::map<std::string, HostState>& hosts()
{
    static std::map<std::string, HostState> states;
    return states;
}

std::unique_ptr<WorkerPool>& worker()
{
    static std::unique_ptr<WorkerPool> pool;
    return pool;
}

} // namespace

uint32_t ReachabilityService::flagsFor(const std::string& address)
{
    if (!ServiceAddress::isAllowed(address))
        return 0;
    HostState& state = hosts()[address];
    // With a maximum age of 15, a result from second 100 serves until 114 and is renewed from 115
    // on. Until the new result arrives the old flags are returned, or 0 for a new address.
    const bool stale = !state.checked || Clock::now() - state.checkedAt >= sMaxAgeSeconds;
    if (stale && !state.probing) {
        // Set before submitting, so that further queries do not queue a second probe.
        state.probing = true;
        _probe(address);
    }
    return state.flags;
}

void ReachabilityService::_probe(const std::string& address)
{
    if (!worker())
        worker() = std::make_unique<WorkerPool>(1);
    HttpTransfer::Request request;
    request.method = "HEAD";
    request.url = address;
    request.caFile = ServiceSettings::get("tls_ca_file");
    request.timeoutMilliseconds = kProbeTimeoutMilliseconds;
    worker()->submit([address, request] {
        // Any answer, error statuses included, means the service is there.
        HttpTransfer::Events events;
        events.finished = [address] { _record(address, kReachable); };
        events.failed = [address](const std::string&) { _record(address, 0); };
        HttpTransfer transfer(request, events);
        transfer.run();
    });
}

void ReachabilityService::_record(const std::string& address, uint32_t flags)
{
    auto it = hosts().find(address);
    if (it == hosts().end())
        return; // forgotten by a shutdown meanwhile
    HostState& state = it->second;
    // The first result counts as a change even if its flags equal the initial 0.
    const bool changed = !state.checked || state.flags != flags;
    state.flags = flags;
    state.checked = true;
    state.checkedAt = Clock::now();
    state.probing = false;
    if (changed)
        NotificationCenter::post(kChangedNotification, &address);
}

void ReachabilityService::shutdown()
{
    if (worker()) {
        worker()->shutdown();
        worker().reset();
    }
    // Clearing the table makes _record drop results that arrive later.
    hosts().clear();
}

} // namespace Torvane
