#include "Utilities/FaultsTold.h"

namespace Torvane {

bool FaultsTold::tell(const std::string& kind, const std::string& cause)
{
    const auto told = mLastCause.find(kind);
    if (told != mLastCause.end() && told->second == cause)
        return false;
    mLastCause[kind] = cause;
    return true;
}

void FaultsTold::clear(const std::string& kind)
{
    mLastCause.erase(kind);
}

void FaultsTold::clearAll()
{
    mLastCause.clear();
}

} // namespace Torvane
