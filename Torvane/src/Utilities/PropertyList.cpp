/*
 * Stores properties by key. getValueForKey answers a missing key with null, while operator[]
 * requires the key to exist.
 */
#include "Utilities/PropertyList.h"

#include "Utilities/Assert.h"

namespace Torvane {

bool PropertyList::keyExists(const std::string& key) const
{
    return mPropertyMap.find(key) != mPropertyMap.end();
}

void PropertyList::setValueForKey(const std::string& key, const Property& value)
{
    // Replaces the value if the key is already present.
    mPropertyMap[key] = value;
}

Property* PropertyList::getValueForKey(const std::string& key)
{
    Map::iterator it = mPropertyMap.find(key);
    // Points at the stored property, so changes through it alter the list; do not use it after
    // removing the key.
    return it == mPropertyMap.end() ? nullptr : &it->second;
}

const Property* PropertyList::getValueForKey(const std::string& key) const
{
    Map::const_iterator it = mPropertyMap.find(key);
    return it == mPropertyMap.end() ? nullptr : &it->second;
}

void PropertyList::removeValueForKey(const std::string& key)
{
    mPropertyMap.erase(key);
}

const Property& PropertyList::operator[](const std::string& key) const
{
    TORVANE_ASSERT("Torvane/src/Utilities/PropertyList", mPropertyMap.find(key) != mPropertyMap.end());
    // Find is used because the map's own operator[] would insert and cannot be called on a const
    // map.
    return mPropertyMap.find(key)->second;
}

} // namespace Torvane
