#include "Host/LocalStoreSheet.h"

#include "Host/HostLinks.h"
#include "Host/HostServices.h"
#include "Utilities/MainThreadQueue.h"

namespace Rururuvo {

LocalStoreSheet::LocalStoreSheet(HostServices& services, const HostLinks& links)
    : mServices(services), mLinks(links), mAlive(std::make_shared<LocalStoreSheet*>(this))
{
}

LocalStoreSheet::~LocalStoreSheet() = default;

void LocalStoreSheet::load(const std::string& title, std::function<void(bool loaded)> completion)
{
    const std::string address = mLinks.addressFor(title);
    std::weak_ptr<LocalStoreSheet*> alive = mAlive;
    auto finish = [alive, address, completion = std::move(completion)] {
        auto self = alive.lock();
        if (!self)
            return;
        const bool loaded = HostLinks::isWebAddress(address);
        if (loaded)
            (*self)->mLoadedAddress = address;
        completion(loaded);
    };
    // The queue is drained before the screens update: ending one drain later
    // lets the screen change that covers the wait land first, as a real
    // sheet's load always would.
    Torvane::MainThreadQueue::post(
        [finish = std::move(finish)]() mutable { Torvane::MainThreadQueue::post(std::move(finish)); });
}

void LocalStoreSheet::present(std::function<void()> closed)
{
    if (!mLoadedAddress.empty())
        mServices.openAddress(mLoadedAddress);
    std::weak_ptr<LocalStoreSheet*> alive = mAlive;
    Torvane::MainThreadQueue::post([alive, closed = std::move(closed)] {
        if (alive.lock())
            closed();
    });
}

} // namespace Rururuvo
