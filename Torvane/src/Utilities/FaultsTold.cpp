/*
 * Remembers which causes were told for each kind: repeats give false, as do new causes once
 * kMaxCausesPerKind is reached, until cleared.
 */
#include "Utilities/FaultsTold.h"

namespace Torvane {

bool FaultsTold::tell(const std::string& kind, const std::string& cause)
{
    std::set<std::string>& told = mCausesTold[kind];
    if (told.count(cause) != 0 || told.size() >= kMaxCausesPerKind)
        return false;
    told.insert(cause);
    return true;
}

void FaultsTold::clear(const std::string& kind)
{
    mCausesTold.erase(kind);
}

void FaultsTold::clearAll()
{
    mCausesTold.clear();
}

} // namespace Torvane
