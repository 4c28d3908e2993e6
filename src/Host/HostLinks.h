#pragma once

#include <map>
#include <string>

namespace Rururuvo {

// The fixed web links the host opens, from the content file
// "/Data/links.csv": lines "name,address"; empty lines, lines starting with
// "#" and a header line "Name,Address" are skipped. Message 30's links are
// named "1" to "8", the tie-in video "TieInVideo". A missing file or a
// missing name means no link.
class HostLinks {
public:
    static const char* const TIE_IN_VIDEO;

    // Replaces what was loaded; false (and logged) when the file cannot be read.
    bool load(const std::string& path);
    // Empty when the name has no link.
    std::string addressFor(const std::string& name) const;

    // http or https with a host, and no space or control character: the
    // only addresses the host hands to the desktop.
    static bool isWebAddress(const std::string& address);

private:
    std::map<std::string, std::string> mAddresses;
};

} // namespace Rururuvo
