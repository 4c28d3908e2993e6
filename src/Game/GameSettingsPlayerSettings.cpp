#include "Game/GameSettings.h"

#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressBookings.h"
#include "PlayerData/ProgressValue.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Utilities/Clock.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cstdint>
#include <string>

using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;
using Torvane::DatabaseValues;

namespace Rururuvo {

namespace {

const char* const kSettings = "Settings";
const char* const kPlayerData = "PlayerData";
const char* const kSettingsWhere = "Name=?";
const char* const kPlayerDataWhere = "EventName=?";

// 30 days: the window in which play days are counted.
const int64_t kDayWindowSeconds = 2592000;
const int64_t kDaySeconds = 86400;
const int64_t kLargestCount = 2147483647;

// A setting's row as the file holds it, its value -1 when it is not wholly a
// number. Unknown when the file could not be read (none open, a failed read):
// a default in its place would stand in for what the file may hold.
struct StoredSetting {
    bool known = false;
    bool there = false;
    int64_t value = -1;
};

StoredSetting readSetting(const std::string& name)
{
    DatabaseIterator it("Value", kSettings, kSettingsWhere, "", DatabaseValues{name});
    StoredSetting stored;
    stored.there = it.next();
    stored.known = !it.failed();
    if (stored.there)
        stored.value = ProgressValue::wholeNumber(it.getStringAtIndex(0)).value_or(-1);
    return stored;
}

} // namespace

bool GameSettings::doesSettingsRecordExist(std::string name)
{
    return readSetting(name).there;
}

bool GameSettings::insertSettingsRecord(std::string name, std::string)
{
    return PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_SETTING_INSERT, DatabaseValues{name, "0"});
}

void GameSettings::updateSettingsDatabaseEntry(std::string name, std::string value)
{
    const StoredSetting stored = readSetting(name);
    if (!stored.known) {
        // Whether the row is there is not known: it is added where missing
        // and set in one result, so that kept, it lands whole on the file as
        // it is then, never as a bare "0" nor as a row the file already has.
        ProgressBookings::store({{PlayerDatabaseWrites::PW_SETTING_INSERT, DatabaseValues{name, "0"}},
                                 {PlayerDatabaseWrites::PW_SETTING, DatabaseValues{value, name}}});
        return;
    }
    if (!stored.there) {
        if (!insertSettingsRecord(name, "0"))
            return;
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_DEBUG, "Just created a record for %s with value %s\n",
                                name.c_str(), value.c_str());
    }
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_SETTING, DatabaseValues{value, name});
}

int64_t GameSettings::getSettingsDatabaseIntValue(std::string name)
{
    return readSetting(name).value;
}

std::optional<int64_t> GameSettings::readSettingsDatabaseIntValue(std::string name)
{
    const StoredSetting stored = readSetting(name);
    if (!stored.known)
        return std::nullopt;
    return stored.value;
}

bool GameSettings::getCloudSyncSetting()
{
    DatabaseIterator it("Value", kSettings, "Name='CloudSync'");
    return it.next() && it.getBoolAtIndex(0);
}

void GameSettings::setCloudSyncSetting(bool on)
{
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_SETTING, DatabaseValues{on ? 1 : 0, "CloudSync"});
}

bool GameSettings::hasPromptedForCloudSync()
{
    DatabaseIterator it("EventValue", kPlayerData, "EventName='CloudSyncPrompted'");
    return it.next() && ProgressValue::read(ProgressValue::PV_FLAG, it, 0) != 0;
}

void GameSettings::setPromptedForCloudSync(bool prompted)
{
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_VALUE,
                                DatabaseValues{prompted ? 1 : 0, "CloudSyncPrompted"});
}

int GameSettings::getAllowFacebookPublishing()
{
    DatabaseIterator it("Value", kSettings, "Name = 'AllowFacebookPublishing'", "");
    return it.next() ? it.getIntAtIndex(0) : -1;
}

void GameSettings::setAllowFacebookPublishing(int value)
{
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_SETTING, DatabaseValues{value, "AllowFacebookPublishing"});
}

bool GameSettings::getFacebookLoggedIn()
{
    DatabaseIterator it("EventValue", kPlayerData, "EventName='FacebookLoggedIn'");
    return it.next() && it.getIntAtIndex(0) != 0;
}

int GameSettings::getConsecutiveDaysPlayed()
{
    DatabaseIterator it("Value", kSettings, "Name = 'ConsecutiveDaysPlayed'", "");
    return it.next() ? it.getIntAtIndex(0) : 0;
}

void GameSettings::incrementNumDaysPlayed()
{
    // Counted only from what the file holds: a count made from the defaults
    // of an unread file would replace the player's days once it is written.
    const StoredSetting storedReset = readSetting("RollingDateReset");
    const StoredSetting storedLast = readSetting("LastPlayDate");
    const StoredSetting storedDays = readSetting("NumDaysPlayed");
    if (!storedReset.known || !storedLast.known || !storedDays.known)
        return;
    const int64_t now = static_cast<int64_t>(Torvane::Clock::now());
    const std::string nowText = std::to_string(now);
    // Each is counted as the game writes it: a time after now as now, a
    // count at most the top of its range. A missing row or a damaged value
    // (-1) counts as 0: a new window, a last play long ago, no play days yet.
    const int64_t reset = ProgressValue::counted(ProgressValue::PV_TIME, storedReset.value);
    if (now - reset >= kDayWindowSeconds) {
        updateSettingsDatabaseEntry("NumDaysPlayed", "1");
        updateSettingsDatabaseEntry("RollingDateReset", nowText);
    } else {
        // A start stored after now is put back to now, so that the window
        // ends 30 days on rather than never.
        if (storedReset.value != reset)
            updateSettingsDatabaseEntry("RollingDateReset", nowText);
        const int64_t last = ProgressValue::counted(ProgressValue::PV_TIME, storedLast.value);
        if (now - last > kDaySeconds) {
            const int64_t days = ProgressValue::counted(ProgressValue::PV_COUNT, storedDays.value);
            updateSettingsDatabaseEntry("NumDaysPlayed", std::to_string(std::min(days + 1, kLargestCount)));
        }
    }
    updateSettingsDatabaseEntry("LastPlayDate", nowText);
}

int GameSettings::getGUID()
{
    DatabaseIterator it("EventValue", kPlayerData, "EventName='GUID'");
    if (!it.next())
        return 0;
    const std::string stored = it.getStringAtIndex(0);
    if (stored == "-1")
        return 0;
    uint32_t value = 0;
    for (size_t i = 0; i < stored.size() && i < 8; ++i) {
        const char c = stored[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int>(value & 0x7FFFFFFFu);
}

int GameSettings::getFurthestLevelIndexInPack(std::string packName)
{
    DatabaseIterator it("TimesFinished", "LevelInfo", "PackName=?", "ID", DatabaseValues{packName});
    int row = 0;
    int furthest = 0;
    while (it.next()) {
        ++row;
        if (ProgressValue::read(ProgressValue::PV_COUNT, it, 0) != 0)
            furthest = row;
    }
    return furthest;
}

std::string GameSettings::getFurthestLevelInStoryline(RururuvoConstants::StorylineType storyline)
{
    DatabaseIterator it("PackName,HasPlayed", "LevelPackInfo", "Storyline=? AND (PackType=0 OR PackType=3) AND ID>0",
                        "ID DESC", DatabaseValues{static_cast<int>(storyline)});
    int rows = 0;
    int foundRow = 0;
    int level = 0;
    while (it.next()) {
        ++rows;
        if (foundRow || ProgressValue::read(ProgressValue::PV_FLAG, it, 1) == 0)
            continue;
        const int furthest = getFurthestLevelIndexInPack(it.getStringAtIndex(0));
        if (furthest != 0) {
            foundRow = rows;
            level = furthest;
        }
    }
    if (!foundRow)
        return "0_0";
    return std::to_string(rows - foundRow + 1) + "_" + std::to_string(level);
}

} // namespace Rururuvo
