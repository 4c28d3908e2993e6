#pragma once

#include "Host/StoreSheet.h"

#include <memory>
#include <string>

namespace Rururuvo {

class HostLinks;
class HostServices;

// The desktop's store sheet: there is no in-app store, so a sheet "shows" a
// title by opening its web address in the browser. A load ends two frames
// on, once the screens have updated, loaded when the title has a web
// address; a presented sheet closes itself a frame later.
class LocalStoreSheet : public StoreSheet {
public:
    LocalStoreSheet(HostServices& services, const HostLinks& links);
    ~LocalStoreSheet() override;

    bool isAvailable() const override { return true; }
    void load(const std::string& title, std::function<void(bool loaded)> completion) override;
    void present(std::function<void()> closed) override;

private:
    HostServices& mServices;
    const HostLinks& mLinks;
    std::string mLoadedAddress;
    std::shared_ptr<LocalStoreSheet*> mAlive;
};

} // namespace Rururuvo
