#pragma once

#include <functional>
#include <string>

namespace Rururuvo {

// The platform's in-app store sheet for another title's page. Titles are
// named as in the host's links ("Dovel", "Korrin"). Completions arrive on the
// main thread, each exactly once, never inside the call that asked.
class StoreSheet {
public:
    virtual ~StoreSheet() = default;

    // Whether this platform has store sheets at all.
    virtual bool isAvailable() const = 0;
    // Loads the title's page into a new sheet.
    virtual void load(const std::string& title, std::function<void(bool loaded)> completion) = 0;
    // Shows the sheet loaded last; `closed` runs when the player closes it.
    virtual void present(std::function<void()> closed) = 0;
};

} // namespace Rururuvo
