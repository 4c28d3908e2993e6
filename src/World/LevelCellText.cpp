#include "World/LevelCellText.h"

#include <cctype>
#include <charconv>

namespace Rururuvo {

// A cell is two decimal whole numbers, "column,row", blanks allowed around
// each. The C "%i" would also take hexadecimal and octal (so "010" is 8 and
// "08" stops at the 0), overflow on huge numbers and stop silently at a third
// value or at words: any text that is not exactly two plain numbers is refused.
bool parseLevelCell(const std::string& text, GridCell& cell)
{
    const char* cursor = text.c_str();
    const char* const end = cursor + text.size();
    int values[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        while (cursor < end && std::isspace(static_cast<unsigned char>(*cursor)))
            ++cursor;
        const char* digits = cursor < end && *cursor == '-' ? cursor + 1 : cursor;
        const std::from_chars_result read = std::from_chars(cursor, end, values[i]);
        if (read.ec != std::errc() || (*digits == '0' && read.ptr - digits > 1))
            return false;
        cursor = read.ptr;
        while (cursor < end && std::isspace(static_cast<unsigned char>(*cursor)))
            ++cursor;
        if (i == 0 && (cursor == end || *cursor++ != ','))
            return false;
    }
    if (cursor != end)
        return false;
    cell = GridCell(values[0], values[1]);
    return true;
}

} // namespace Rururuvo
