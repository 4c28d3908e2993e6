/*
 * Runs one HTTP transfer as an operation: the constructor ties the transfer's events to the
 * request, main runs it, and cancel stops it.
 */
#include "XKVConnectionOperation.h"

#include "XKVHTTPRequest.h"

XKVConnectionOperation::XKVConnectionOperation(std::shared_ptr<XKVHTTPRequest> delegate,
                                               Torvane::HttpTransfer::Request request)
    : mDelegate(delegate)
{
    // A request that is gone (cancelled and released) hears nothing more.
    Torvane::HttpTransfer::Events events;
    // Held weakly so that the transfer does not keep the request alive; lock() does so just for
    // the length of each call.
    std::weak_ptr<XKVHTTPRequest> target = mDelegate;
    events.response = [target](long status, int64_t length) {
        if (auto request = target.lock())
            request->connectionDidReceiveResponse(status, length);
    };
    events.data = [target](const std::string& bytes) {
        if (auto request = target.lock())
            request->connectionDidReceiveData(bytes);
    };
    events.finished = [target] {
        if (auto request = target.lock())
            request->connectionDidFinishLoading();
    };
    events.failed = [target](const std::string& reason) {
        if (auto request = target.lock())
            request->connectionDidFailWithError(reason);
    };
    mTransfer = std::make_shared<Torvane::HttpTransfer>(std::move(request), std::move(events));
}

void XKVConnectionOperation::main()
{
    // An operation cancelled before its turn skips the transfer but still ends as finished, so
    // mFinished does not mean success.
    if (!mCancelled) {
        mExecuting = true;
        mTransfer->run();
    }
    mFinished = true;
}

void XKVConnectionOperation::cancel()
{
    mCancelled = true;
    mTransfer->cancel();
}
