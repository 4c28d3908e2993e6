/*
 * Gives the menu's sources short ways to broadcast a message, build a property list and read
 * single values from the database or a message. The readers share one contract: they return false
 * when the row or key is missing and leave the output untouched, so a caller can set a default
 * first and ignore the result. The functions are inline so that several sources can include them.
 */
#pragma once

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseValue.h"
#include "PlayerData/ProgressValue.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Message.h"
#include "Utilities/Property.h"
#include "Utilities/PropertyList.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

// Small helpers shared by the main menu's sources.
namespace Rururuvo::MainMenuSupport {

inline const char* const kChannel = "Screen_MainMenu";

// The list is copied into the message, so a caller can pass a temporary.
inline void send(int id, const Torvane::PropertyList& properties = Torvane::PropertyList())
{
    Torvane::Message message(Torvane::MC_APPLICATION, id);
    message.mProperties = properties;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

// Entries of an initializer list are const, so each property is copied into the result.
inline Torvane::PropertyList list(std::initializer_list<std::pair<const char*, Torvane::Property>> entries)
{
    Torvane::PropertyList result;
    for (const auto& entry : entries)
        result.setValueForKey(entry.first, entry.second);
    return result;
}

// An analytics context entry with an empty text, as the reward events carry.
inline Torvane::PropertyList rewardEvent(const char* action)
{
    return list({{"Event", Torvane::Property("game_action")},
                 {"context", Torvane::Property("reward")},
                 {"action", Torvane::Property(action)},
                 {"type", Torvane::Property(std::string())},
                 {"message", Torvane::Property(std::string())}});
}

// The named PlayerData row's EventValue; false without the row.
inline bool playerDataValue(const std::string& name, int& value)
{
    // The name is bound to the placeholder, not joined into the query text. If several rows match,
    // only the first is read.
    Torvane::DatabaseIterator row("EventValue", "PlayerData", "EventName=?", "",
                                  Torvane::DatabaseValues{Torvane::DatabaseValue(name)});
    if (!row.next())
        return false;
    value = row.getIntAtIndex(0);
    return true;
}

// The named PlayerData row's progress as the game counts it; false without
// the row.
inline bool playerDataProgress(const std::string& name, ProgressValue::Kind kind, int64_t& value)
{
    Torvane::DatabaseIterator row("EventValue", "PlayerData", "EventName=?", "",
                                  Torvane::DatabaseValues{Torvane::DatabaseValue(name)});
    if (!row.next())
        return false;
    // The kind decides how the stored value is read, and 64 bits leave room above an int.
    value = ProgressValue::read(kind, row, 0);
    return true;
}

// Reads the text column of the same table, where the two functions above read the numeric one.
inline bool playerDataText(const std::string& name, std::string& text)
{
    Torvane::DatabaseIterator row("EventStringValue", "PlayerData", "EventName=?", "",
                                  Torvane::DatabaseValues{Torvane::DatabaseValue(name)});
    if (!row.next())
        return false;
    text = row.getStringAtIndex(0);
    return true;
}

// Reads the Settings table, which has its own column names. _showBuildInfo relies on the value
// staying at -1 when the row is missing.
inline bool settingsValue(const std::string& name, int& value)
{
    Torvane::DatabaseIterator row("Value", "Settings", "Name=?", "",
                                  Torvane::DatabaseValues{Torvane::DatabaseValue(name)});
    if (!row.next())
        return false;
    value = row.getIntAtIndex(0);
    return true;
}

// _networkStatus ignores the result and relies on its zero start value when the key is missing.
inline bool intProperty(const Torvane::PropertyList& properties, const char* key, int& value)
{
    const Torvane::Property* property = properties.getValueForKey(key);
    if (!property)
        return false;
    value = property->asInt();
    return true;
}

} // namespace Rururuvo::MainMenuSupport
