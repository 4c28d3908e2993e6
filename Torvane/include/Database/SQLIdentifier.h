#pragma once

#include <string>

namespace Torvane {

// A table or column name as SQL reads it, whatever it holds: in double
// quotes, each double quote inside doubled.
inline std::string quotedIdentifier(const std::string& name)
{
    std::string text = "\"";
    for (char c : name)
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

} // namespace Torvane
