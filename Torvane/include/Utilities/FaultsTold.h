#pragma once

#include <map>
#include <string>

namespace Torvane {

// What a fault that recurs (every frame, every retry) was last told with, so
// that it is told when it starts, again when its cause changes, and again
// after it cleared: never once per try.
class FaultsTold {
public:
    // True when `cause` is not what `kind` was last told with; it is then
    // taken as told.
    bool tell(const std::string& kind, const std::string& cause);
    // The fault of `kind` is over: whatever comes next is told.
    void clear(const std::string& kind);
    void clearAll();

private:
    std::map<std::string, std::string> mLastCause;
};

} // namespace Torvane
