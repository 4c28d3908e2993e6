#pragma once

#include <string>
#include <vector>

namespace Rururuvo {

// The numbers a hub panel may show in place of its default star counts.
// HubInfo rows name one of these counters; what a row holds is never run
// as SQL, so a row cannot change what the query does.
class HubCounters {
public:
    // Every name a row may hold.
    static const std::vector<std::string>& names();
    // True with the counter's value for a known name. Any other text is
    // refused with a log line and reads as a query without a row.
    static bool value(const std::string& name, int& result);
};

} // namespace Rururuvo
