#pragma once

#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <string>

// Readers of object property lists: each leaves the value alone when the key
// is absent and says whether it was there.
namespace Rururuvo::PropertyReaders {

inline bool readInt(const Torvane::PropertyList& list, const std::string& key, int& value)
{
    const Torvane::Property* p = list.getValueForKey(key);
    if (!p)
        return false;
    value = p->asInt();
    return true;
}

inline bool readFloat(const Torvane::PropertyList& list, const std::string& key, float& value)
{
    const Torvane::Property* p = list.getValueForKey(key);
    if (!p)
        return false;
    value = p->asFloat();
    return true;
}

// Any whole number but 0 is true.
inline bool readFlag(const Torvane::PropertyList& list, const std::string& key, bool& flag)
{
    int value = 0;
    if (!readInt(list, key, value))
        return false;
    flag = value != 0;
    return true;
}

inline bool readVector(const Torvane::PropertyList& list, const std::string& key, Torvane::Vector2& value)
{
    const Torvane::Property* p = list.getValueForKey(key);
    if (!p)
        return false;
    value = p->asVector2();
    return true;
}

inline bool readString(const Torvane::PropertyList& list, const std::string& key, std::string& value)
{
    const Torvane::Property* p = list.getValueForKey(key);
    if (!p)
        return false;
    value = p->asString();
    return true;
}

} // namespace Rururuvo::PropertyReaders
