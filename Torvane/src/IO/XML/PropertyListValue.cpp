/*
 * Makes date values and gives access to dictionary entries by key, scanning a list that keeps them
 * in the order they were first added.
 */
#include "IO/XML/PropertyListValue.h"

namespace Torvane {

PropertyListValue PropertyListValue::makeDate(std::string isoText)
{
    PropertyListValue value(Type::Date);
    value.mText = std::move(isoText);
    return value;
}

const PropertyListValue* PropertyListValue::find(const std::string& key) const
{
    // Asking a value of another type is allowed and simply finds nothing.
    if (mType != Type::Dictionary)
        return nullptr;
    for (const Entry& entry : mDictionary)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

void PropertyListValue::set(const std::string& key, PropertyListValue value)
{
    // A value of another type loses its content and becomes a dictionary.
    if (mType != Type::Dictionary) {
        *this = makeDictionary();
    }
    // An existing key keeps its place, so set never creates a duplicate.
    for (Entry& entry : mDictionary) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    mDictionary.emplace_back(key, std::move(value));
}

} // namespace Torvane
