#pragma once

#include "Utilities/Property.h"

#include <map>
#include <string>

namespace Torvane {

// Ordered, string-keyed bag of properties; the engine's parameter carrier.
// Keys compare byte by byte, and anything that walks the list sees them in
// that order.
class PropertyList {
public:
    typedef std::map<std::string, Property> Map;
    typedef Map::const_iterator const_iterator;

    bool keyExists(const std::string& key) const;
    void setValueForKey(const std::string& key, const Property& value);
    // Null when absent. Valid until the entry is removed or overwritten or
    // the list is destroyed or assigned to.
    Property* getValueForKey(const std::string& key);
    const Property* getValueForKey(const std::string& key) const;
    void removeValueForKey(const std::string& key);
    // The key must be present.
    const Property& operator[](const std::string& key) const;

    const_iterator begin() const { return mPropertyMap.begin(); }
    const_iterator end() const { return mPropertyMap.end(); }
    size_t size() const { return mPropertyMap.size(); }
    bool empty() const { return mPropertyMap.empty(); }

    Map mPropertyMap;
};

} // namespace Torvane
