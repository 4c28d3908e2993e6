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

HostAlertRequest StorageFaultAlert::progressLost()
{
    HostAlertRequest request;
    request.title = Torvane::TextManager::getString("PROGRESS_LOST_HEADER");
    request.message = Torvane::TextManager::getString("PROGRESS_LOST_BODY");
    request.buttons = {Torvane::TextManager::getString("OK")};
    return request;
}

HostAlertRequest StorageFaultAlert::progressUnavailable(StorageFault fault)
{
    return alertFor("PROGRESS_UNAVAILABLE_HEADER", "PROGRESS_UNAVAILABLE_BODY", fault);
}

} // namespace Rururuvo
