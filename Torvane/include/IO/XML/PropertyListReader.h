#pragma once

#include "IO/XML/PropertyListValue.h"

#include <cstddef>
#include <optional>
#include <string>

namespace Torvane {

// Reads XML property lists (root element "plist" holding one value). The
// text is outside data: no network, no external entities, a size cap and a
// nesting cap. Binary lists are not read.
class PropertyListReader {
public:
    static constexpr size_t kDefaultMaxBytes = 4 * 1024 * 1024;
    static constexpr int kMaxDepth = 64;

    // None, with an ERROR naming sourceName, for anything that is not a
    // well-formed list within the cap.
    static std::optional<PropertyListValue> parse(const char* bytes, size_t length,
                                                  const std::string& sourceName,
                                                  size_t maxBytes = kDefaultMaxBytes);
    // None (with an ERROR) for a missing or unreadable file too.
    static std::optional<PropertyListValue> readFile(const std::string& path,
                                                     size_t maxBytes = kDefaultMaxBytes);
};

} // namespace Torvane
