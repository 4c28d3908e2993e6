#pragma once

#include <string>

namespace Rururuvo {

// Dates in translated texts. A text is handed to strftime only when every
// "%" in it starts one of the plain date fields below; any other directive
// ("%s", "%n", a lone "%" at the end...) could make the C library read or
// print what the translator never meant, so such a text is shown as written.
class DateText {
public:
    DateText() = delete;

    // True when every "%" starts one of %a %A %b %B %d %e %m %H %I %M %p %y %Y %%.
    static bool isSafeFormat(const std::string& format);
    // The format filled in with the date of the Unix time read as UTC, at most
    // 511 bytes; %B and %b show the month's name of the text table
    // ("MONTH_1" to "MONTH_12") in the current language when it has one. The
    // spaces between the first date field and the last are no-break spaces:
    // a date stays on one line. An unsafe format, or one too long once
    // dated, comes back unchanged (logged as an error).
    static std::string format(const std::string& format, long long unixTime);
};

} // namespace Rururuvo
