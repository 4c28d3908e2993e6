#pragma once

#include "IO/XML/PropertyListValue.h"

#include <string>

namespace Torvane {

// Writes the XML property-list form that PropertyListReader reads back.
class PropertyListWriter {
public:
    // Texts and keys keep tab, line feed and carriage return; every other
    // character below 0x20 and every byte sequence that is not well-formed
    // UTF-8 is written as U+FFFD (one WARNING for the list), so what is
    // written always reads back.
    static std::string write(const PropertyListValue& root);
    // Written to a temporary file beside path and renamed over it, so a
    // reader never sees half a list. False (with an ERROR) on failure.
    static bool writeFile(const std::string& path, const PropertyListValue& root);
};

} // namespace Torvane
