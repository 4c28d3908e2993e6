#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace Torvane {

// The causes a fault that recurs (every frame, every retry) was told with,
// so that each cause is told once until the fault clears: two causes that
// take turns are two lines, never two a try.
class FaultsTold {
public:
    // Distinct causes remembered of one kind. Past it a new cause is taken
    // as told: causes that never repeat (a counter in the text) would
    // otherwise grow the memory, and forgetting old ones would tell them
    // again every try.
    static constexpr size_t kMaxCausesPerKind = 32;

    // True when `kind` has not told `cause` since it last cleared; it is
    // then taken as told.
    bool tell(const std::string& kind, const std::string& cause);
    // The fault of `kind` is over: every cause is told again when it comes.
    void clear(const std::string& kind);
    void clearAll();

private:
    std::map<std::string, std::set<std::string>> mCausesTold;
};

} // namespace Torvane
