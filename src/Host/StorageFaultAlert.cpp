/*
 * Builds the alerts for player progress that cannot be stored or opened. The public methods choose
 * a pair of text keys; alertFor looks them up, puts the fault's reason into the body and adds the
 * button. Nothing is shown here, the caller gets the request back.
 */
#include "Host/StorageFaultAlert.h"

#include "Game/TextFormatter.h"
#include "Text/TextManager.h"

namespace Rururuvo {

namespace {

HostAlertRequest alertFor(const char* header, const char* body, StorageFault fault)
{
    HostAlertRequest request;
    request.title = Torvane::TextManager::getString(header);
    request.message = TextFormatter::format(Torvane::TextManager::getString(body), {fault.reason()});
    request.buttons = {Torvane::TextManager::getString("OK")};
    return request;
}

} // namespace

HostAlertRequest StorageFaultAlert::progressNotSaved(StorageFault fault)
{
    return alertFor("PROGRESS_NOT_SAVED_HEADER", "PROGRESS_NOT_SAVED_BODY", fault);
}

HostAlertRequest StorageFaultAlert::progressLost(StorageFault fault)
{
    // Results already gone get their own words, unlike those that last until the run ends.
    if (fault.lostForGood())
        return alertFor("PROGRESS_GONE_HEADER", "PROGRESS_GONE_BODY", fault);
    return alertFor("PROGRESS_LOST_HEADER", "PROGRESS_LOST_BODY", fault);
}

HostAlertRequest StorageFaultAlert::progressUnavailable(StorageFault fault)
{
    return alertFor("PROGRESS_UNAVAILABLE_HEADER", "PROGRESS_UNAVAILABLE_BODY", fault);
}

} // namespace Rururuvo
