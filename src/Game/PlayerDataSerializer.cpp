/*
 * Keeps the player's progress in six static maps that stand between the local database and the
 * cloud strings. The initAndMergeLocal methods raise the maps from the database rows, and the
 * serialize methods write the maps out as text. The deserializeAndMerge methods parse such text,
 * merge it into the same maps and hand the merged record to an _updateLocal method, which stores
 * just what improves on the local row. Load the local rows before serializing, or the strings lack
 * whatever progress exists only in the database.
 */
#include "Game/PlayerDataSerializer.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Utilities/AchievementManager.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

using namespace Torvane;

namespace Rururuvo {

std::map<std::string, PlayerDataSerializer::LevelPackInfo> PlayerDataSerializer::mLevelPackInfo;
// Keyed by levelAndStorylineToKey: levels of the same name in several packs share one record,
// except that those of the mystery storyline have their own.
std::map<std::string, PlayerDataSerializer::LevelInfo> PlayerDataSerializer::mLevelInfo;
std::map<std::string, PlayerDataSerializer::AchievementInfo> PlayerDataSerializer::mAchievementInfo;
std::map<unsigned int, PlayerDataSerializer::CollectibleInfo> PlayerDataSerializer::mCollectibleInfo;
std::map<unsigned int, PlayerDataSerializer::TolvekChallengeInfo> PlayerDataSerializer::mTolvekChallengeInfo;
// Food carries the same two flags as a collectible and so uses the same record type.
std::map<unsigned int, PlayerDataSerializer::CollectibleInfo> PlayerDataSerializer::mTolvekFoodInfo;

namespace {

constexpr int MYSTERY_STORYLINE = 3;
constexpr int MYSTERY_MASK = 1 << (MYSTERY_STORYLINE + 1);
// Shares no bit with MYSTERY_MASK, so ANDing a key's mask with a row's class is zero exactly when
// the two belong to different groups.
constexpr int OTHER_STORYLINES_MASK = (1 << 1) | (1 << 2) | (1 << 3);
// Part of the keys inside the cloud strings: with another prefix, mystery records already stored
// there would be read as ordinary level names.
const char* const MYSTERY_PREFIX = "_m_";
const char* const LOADING_SCREEN_LEVEL = "LN_LOADING_SCREEN";
// The top of the signed 32-bit range, so a clamped number fits the unsigned counts, the signed
// collectibleFound and the ids alike.
constexpr int64_t MAX_COUNT = std::numeric_limits<int32_t>::max();

// Splits at the separator; only an empty last field is dropped, so "a;;" gives
// "a" and "" and a record with an empty payload ("k:") has one part.
std::vector<std::string> _split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            // After a closing separator start equals the text's length and nothing is added:
            // "a;b;" gives two parts, and an empty text gives none.
            if (start < text.size())
                parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Decimal, "0x" hexadecimal or leading-"0" octal; text that does not parse is
// 0. The cloud copy is outside data: every number is clamped to its field's
// range so that no device can push a value the game never writes.
int64_t _readNumber(const std::string& text, int64_t lowest, int64_t highest)
{
    // Base 0 selects the number format by prefix, so "010" reads as 8. A number too large for long
    // long comes back as that type's limit, which the clamp then brings into range.
    const long long value = std::strtoll(text.c_str(), nullptr, 0);
    return std::clamp<int64_t>(value, lowest, highest);
}

bool _flagAt(const std::string& payload, size_t index, char upperLetter)
{
    // A missing character or any other letter, such as the lower-case one that _flags writes,
    // means the flag is off. A short payload therefore switches nothing on.
    return index < payload.size() && payload[index] == upperLetter;
}

std::string _flags(bool first, char upperFirst)
{
    // The letter's case holds the flag: 'U' for set, 'u' for clear. Writing a letter either way
    // keeps the second flag at index 1, where _flagAt looks for it.
    return std::string(1, first ? upperFirst : static_cast<char>(upperFirst - 'A' + 'a'));
}

// Each pair of the string as (key, payload); malformed records are skipped.
template <typename Handler>
bool _forEachRecord(const std::string& text, Handler handler)
{
    bool changed = false;
    for (const std::string& record : _split(text, ';')) {
        const std::vector<std::string> parts = _split(record, ':');
        // A record needs exactly one key and one payload: "k:" splits into one part and "a:b:c"
        // into three, and both are passed over while the records after them are still handled.
        if (parts.size() != 2)
            continue;
        // The handler runs for each well-formed record even after an earlier one reported a
        // change, because it also updates the database.
        if (handler(parts[0], parts[1]))
            changed = true;
    }
    return changed;
}

unsigned int _readId(const std::string& text)
{
    // The upper bound keeps the cast lossless. Negative ids and text that is no number become 0.
    return static_cast<unsigned int>(_readNumber(text, 0, MAX_COUNT));
}

uint8_t _progressFromPercent(float percent)
{
    // Scales 0 to 100 percent to 0 to 255 and drops the fraction: 50 percent gives 127.5 and is
    // kept as 127.
    const float progress = percent * 2.55f;
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // here. Converting NaN or an out-of-range float to uint8_t would be undefined.
    if (!(progress > 0.0f))
        return 0;
    return progress >= 255.0f ? 255 : static_cast<uint8_t>(progress);
}

// Merges one record into a map and tells whether the map changed. A key not yet present takes the
// incoming record as it is and counts as a change even if all its fields are at their defaults.
template <typename Map, typename Record, typename MergeFields>
bool _mergeInto(Map& map, const typename Map::key_type& key, const Record& incoming, MergeFields mergeFields)
{
    auto found = map.find(key);
    if (found == map.end()) {
        map.emplace(key, incoming);
        return true;
    }
    return mergeFields(found->second, incoming);
}

// Switches a flag on but not off, so a device that lacks an unlock cannot take it away from one
// that has it.
bool _raiseFlag(bool& stored, bool incoming)
{
    if (incoming && !stored) {
        stored = true;
        return true;
    }
    return false;
}

bool _mergeCollectible(PlayerDataSerializer::CollectibleInfo& stored, const PlayerDataSerializer::CollectibleInfo& incoming)
{
    // Both flags are raised before the results are combined; calling _raiseFlag inside the ||
    // would skip the second flag whenever the first one changed.
    const bool unlocked = _raiseFlag(stored.unlocked, incoming.unlocked);
    const bool viewed = _raiseFlag(stored.viewed, incoming.viewed);
    return unlocked || viewed;
}

bool _mergeAchievement(PlayerDataSerializer::AchievementInfo& stored, const PlayerDataSerializer::AchievementInfo& in)
{
    if (in.progress > stored.progress) {
        stored.progress = in.progress;
        return true;
    }
    return false;
}

bool _mergeChallenge(PlayerDataSerializer::TolvekChallengeInfo& stored,
                     const PlayerDataSerializer::TolvekChallengeInfo& in)
{
    return _raiseFlag(stored.completed, in.completed);
}

bool _mergePack(PlayerDataSerializer::LevelPackInfo& stored, const PlayerDataSerializer::LevelPackInfo& in)
{
    const bool unlocked = _raiseFlag(stored.unlocked, in.unlocked);
    const bool played = _raiseFlag(stored.hasPlayed, in.hasPlayed);
    return unlocked || played;
}

bool _mergeLevel(PlayerDataSerializer::LevelInfo& stored, const PlayerDataSerializer::LevelInfo& in)
{
    return stored.merge(in.stars, in.unlocked, in.timesFinished, in.bestScore, in.collectibleFound);
}

// Clamps before narrowing, because a plain cast would wrap: 256 stars would turn into 0 in a
// uint8_t, while the clamp gives 3. Database rows and cloud records both pass through here, so
// they obey the same ranges.
PlayerDataSerializer::LevelInfo _levelRecord(int64_t stars, int64_t unlocked, int64_t timesFinished,
                                             int64_t bestScore, int64_t collectibleFound)
{
    PlayerDataSerializer::LevelInfo record;
    record.stars = static_cast<uint8_t>(std::clamp<int64_t>(stars, 0, 3));
    record.unlocked = unlocked != 0 ? 1 : 0;
    record.timesFinished = static_cast<uint32_t>(std::clamp<int64_t>(timesFinished, 0, MAX_COUNT));
    record.bestScore = static_cast<uint32_t>(std::clamp<int64_t>(bestScore, 0, MAX_COUNT));
    record.collectibleFound = static_cast<int32_t>(std::clamp<int64_t>(collectibleFound, -1, MAX_COUNT));
    return record;
}

bool _flag(const DatabaseIterator& row, int index)
{
    return ProgressValue::read(ProgressValue::PV_FLAG, row, index) != 0;
}

// A flag the merge sets, or NULL where the row has it already.
DatabaseValue _flagToSet(bool merged, bool stored)
{
    return merged && !stored ? DatabaseValue(1) : DatabaseValue(nullptr);
}

// Writes Unlocked=1 and the second flag (HasViewed or HasPlayed) only where
// the row lacks them.
void _updateFlagPair(PlayerDatabaseWrites::Kind kind, const char* table, const char* secondColumn,
                     const char* keyColumn, const DatabaseValue& key, bool first, bool second)
{
    // The names are joined into the SQL text and so must come from the code; only the key, which
    // can come from the cloud, is bound as a value.
    bool storedFirst = true;
    bool storedSecond = true;
    {
        DatabaseIterator row(std::string("Unlocked,") + secondColumn, table, std::string(keyColumn) + "=?", "",
                             {key});
        // The cloud can name an item that this database has no row for. It stays in the map, and
        // so in the next serialized string, but nothing is written.
        if (!row.next())
            return;
        storedFirst = _flag(row, 0);
        storedSecond = _flag(row, 1);
    }
    // The block above has closed its query by now, so no read is open on the table during the
    // write. The value order matches ?1, ?2 and ?3 of the cloud flag statements.
    if ((first && !storedFirst) || (second && !storedSecond))
        PlayerDatabaseWrites::store(kind, {_flagToSet(first, storedFirst), _flagToSet(second, storedSecond), key});
}

} // namespace

// Takes the better value of each field independently, so the result can combine two devices: 2
// stars with 500 points merged with 1 star and 900 points gives 2 stars with 900 points.
bool PlayerDataSerializer::LevelInfo::merge(unsigned char newStars, unsigned char newUnlocked,
                                            unsigned int newTimesFinished, unsigned int newBestScore,
                                            int newCollectibleFound)
{
    bool changed = false;
    if (newStars > stars) {
        stars = newStars;
        changed = true;
    }
    if (newUnlocked == 1 && unlocked == 0) {
        unlocked = 1;
        changed = true;
    }
    if (newTimesFinished > timesFinished) {
        timesFinished = newTimesFinished;
        changed = true;
    }
    if (newBestScore > bestScore) {
        bestScore = newBestScore;
        changed = true;
    }
    // -1 stands for no collectible found. Once an id is stored it stays, even if another device
    // reports a different one.
    if (newCollectibleFound >= 0 && collectibleFound == -1) {
        collectibleFound = newCollectibleFound;
        changed = true;
    }
    return changed;
}

// Merges into the maps instead of refilling them, so it can be called again during a run: values
// gained from the cloud survive, and rows that improved since then raise the maps.
bool PlayerDataSerializer::initAndMergeLocalInfo()
{
    initAndMergeLocalLevelPackInfo();
    initAndMergeLocalLevelInfo();
    initAndMergeLocalAchievementInfo();
    initAndMergeLocalCollectibleInfo();
    initAndMergeLocalTolvekChallengeInfo();
    initAndMergeLocalTolvekFoodInfo();
    return true;
}

bool PlayerDataSerializer::initAndMergeLocalLevelPackInfo()
{
    bool changed = false;
    DatabaseIterator rows("PackName,Unlocked,HasPlayed", "LevelPackInfo");
    while (rows.next()) {
        const LevelPackInfo incoming{_flag(rows, 1), _flag(rows, 2)};
        // The |= evaluates the merge for every row; a || with changed on its left would stop
        // merging after the first change.
        changed |= _mergeInto(mLevelPackInfo, rows.getStringAtIndex(0), incoming, _mergePack);
    }
    return changed;
}

bool PlayerDataSerializer::initAndMergeLocalLevelInfo()
{
    bool changed = false;
    // One storyline lookup per pack, not per level.
    std::map<std::string, int> storylines;
    DatabaseIterator rows("Name,Stars,Unlocked,TimesFinished,BestScore,CollectibleFound,PackName", "LevelInfo");
    while (rows.next()) {
        const std::string name = rows.getStringAtIndex(0);
        // The loading screen has a row in the level table but is kept out of the player's
        // progress.
        if (name == LOADING_SCREEN_LEVEL)
            continue;
        const std::string pack = rows.getStringAtIndex(6);
        auto storyline = storylines.find(pack);
        if (storyline == storylines.end())
            storyline = storylines.emplace(pack, getStorylineForPack(pack)).first;
        const LevelInfo incoming =
            _levelRecord(ProgressValue::read(ProgressValue::PV_STARS, rows, 1),
                         ProgressValue::read(ProgressValue::PV_FLAG, rows, 2),
                         ProgressValue::read(ProgressValue::PV_COUNT, rows, 3),
                         ProgressValue::read(ProgressValue::PV_COUNT, rows, 4),
                         ProgressValue::read(ProgressValue::PV_COLLECTIBLE, rows, 5));
        // When several non-mystery packs hold a level of this name, their rows meet under one key
        // and the record ends up with the best of each field.
        changed |= _mergeInto(mLevelInfo, levelAndStorylineToKey(name, storyline->second), incoming, _mergeLevel);
    }
    return changed;
}

namespace {

// Loads ID, Unlocked and HasViewed for collectibles and food, whose tables have these columns in
// common.
template <typename Map>
bool _mergeLocalFlagPairs(Map& map, const char* table)
{
    bool changed = false;
    DatabaseIterator rows("ID,Unlocked,HasViewed", table);
    while (rows.next()) {
        const PlayerDataSerializer::CollectibleInfo incoming{_flag(rows, 1), _flag(rows, 2)};
        changed |= _mergeInto(map, static_cast<unsigned int>(rows.getIntAtIndex(0)), incoming, _mergeCollectible);
    }
    return changed;
}

} // namespace

bool PlayerDataSerializer::initAndMergeLocalAchievementInfo()
{
    bool changed = false;
    DatabaseIterator rows("ID,PercentComplete", "Achievements");
    while (rows.next()) {
        // Percentages are reduced to the 0 to 255 steps of the cloud format here, so later
        // comparisons are made in steps and not in percent.
        const AchievementInfo incoming{_progressFromPercent(static_cast<float>(ProgressValue::readPercent(rows, 1)))};
        changed |= _mergeInto(mAchievementInfo, rows.getStringAtIndex(0), incoming, _mergeAchievement);
    }
    return changed;
}

bool PlayerDataSerializer::initAndMergeLocalCollectibleInfo()
{
    return _mergeLocalFlagPairs(mCollectibleInfo, "CollectibleInfo");
}

bool PlayerDataSerializer::initAndMergeLocalTolvekChallengeInfo()
{
    bool changed = false;
    DatabaseIterator rows("ID,Completed", "TolvekChallengeInfo");
    while (rows.next()) {
        const TolvekChallengeInfo incoming{_flag(rows, 1)};
        changed |= _mergeInto(mTolvekChallengeInfo, static_cast<unsigned int>(rows.getIntAtIndex(0)), incoming,
                              _mergeChallenge);
    }
    return changed;
}

bool PlayerDataSerializer::initAndMergeLocalTolvekFoodInfo()
{
    return _mergeLocalFlagPairs(mTolvekFoodInfo, "FoodInfo");
}

// Each call merges one string into its map and then brings the database up to date. The result
// speaks of the maps alone: if the local rows were not loaded first, every record with a new key
// counts as a change, even one the database already holds.
bool PlayerDataSerializer::mergeRemoteInfo(const std::string& levelPacks, const std::string& levels,
                                           const std::string& achievements, const std::string& collectibles,
                                           const std::string& tolvekChallenges, const std::string& tolvekFood)
{
    // No short-circuit: every string must reach the database.
    const bool packsChanged = deserializeAndMergeLevelPackInfo(levelPacks);
    const bool levelsChanged = deserializeAndMergeLevelInfo(levels);
    const bool achievementsChanged = deserializeAndMergeAchievementInfo(achievements);
    const bool collectiblesChanged = deserializeAndMergeCollectibleInfo(collectibles);
    const bool challengesChanged = deserializeAndMergeTolvekChallengeInfo(tolvekChallenges);
    const bool foodChanged = deserializeAndMergeTolvekFoodInfo(tolvekFood);
    return packsChanged || levelsChanged || achievementsChanged || collectiblesChanged || challengesChanged ||
           foodChanged;
}

bool PlayerDataSerializer::deserializeAndMergeLevelPackInfo(const std::string& text)
{
    return _forEachRecord(text, [](const std::string& key, const std::string& payload) {
        const LevelPackInfo incoming{_flagAt(payload, 0, 'U'), _flagAt(payload, 1, 'P')};
        const bool changed = _mergeInto(mLevelPackInfo, key, incoming, _mergePack);
        // Runs even when the map did not change, since the local row may still lag behind it. The
        // merged record is passed, not the incoming one, and the update method compares it with
        // the row before it writes.
        _updateLocalLevelPackInfo(key, mLevelPackInfo[key]);
        return changed;
    });
}

bool PlayerDataSerializer::deserializeAndMergeLevelInfo(const std::string& text)
{
    return _forEachRecord(text, [](const std::string& key, const std::string& payload) {
        const std::vector<std::string> fields = _split(payload, ',');
        LevelInfo incoming;
        // The payload is stars, unlock letter, times finished, best score and collectible, as in
        // "3,U,2,500,-1". With fewer than five fields the default record is merged instead: it
        // raises nothing in a known level but does add an unknown key. Further fields are ignored.
        if (fields.size() >= 5) {
            incoming = _levelRecord(_readNumber(fields[0], 0, 3), !fields[1].empty() && fields[1][0] == 'U',
                                    _readNumber(fields[2], 0, MAX_COUNT), _readNumber(fields[3], 0, MAX_COUNT),
                                    _readNumber(fields[4], -1, MAX_COUNT));
        }
        const bool changed = _mergeInto(mLevelInfo, key, incoming, _mergeLevel);
        _updateLocalLevelInfo(key, mLevelInfo[key]);
        return changed;
    });
}

bool PlayerDataSerializer::deserializeAndMergeAchievementInfo(const std::string& text)
{
    return _forEachRecord(text, [](const std::string& key, const std::string& payload) {
        // The payload is a step from 0 to 255, not a percentage.
        const AchievementInfo incoming{static_cast<uint8_t>(_readNumber(payload, 0, 255))};
        const bool changed = _mergeInto(mAchievementInfo, key, incoming, _mergeAchievement);
        _updateLocalAchievementInfo(key, mAchievementInfo[key]);
        return changed;
    });
}

bool PlayerDataSerializer::deserializeAndMergeCollectibleInfo(const std::string& text)
{
    return _forEachRecord(text, [](const std::string& key, const std::string& payload) {
        const unsigned int id = _readId(key);
        // "7:Uv;" unlocks collectible 7 and leaves its viewed flag as it was.
        const CollectibleInfo incoming{_flagAt(payload, 0, 'U'), _flagAt(payload, 1, 'V')};
        const bool changed = _mergeInto(mCollectibleInfo, id, incoming, _mergeCollectible);
        _updateLocalCollectibleInfo(id, mCollectibleInfo[id]);
        return changed;
    });
}

bool PlayerDataSerializer::deserializeAndMergeTolvekChallengeInfo(const std::string& text)
{
    return _forEachRecord(text, [](const std::string& key, const std::string& payload) {
        const unsigned int id = _readId(key);
        // One letter is the whole payload: 'C' for completed, anything else for not completed.
        const TolvekChallengeInfo incoming{_flagAt(payload, 0, 'C')};
        const bool changed = _mergeInto(mTolvekChallengeInfo, id, incoming, _mergeChallenge);
        _updateLocalTolvekChallengeInfo(id, mTolvekChallengeInfo[id]);
        return changed;
    });
}

bool PlayerDataSerializer::deserializeAndMergeTolvekFoodInfo(const std::string& text)
{
    return _forEachRecord(text, [](const std::string& key, const std::string& payload) {
        const unsigned int id = _readId(key);
        const CollectibleInfo incoming{_flagAt(payload, 0, 'U'), _flagAt(payload, 1, 'V')};
        // Same payload as for collectibles, but merged into the food map, so equal ids in the two
        // maps do not meet.
        const bool changed = _mergeInto(mTolvekFoodInfo, id, incoming, _mergeCollectible);
        _updateLocalTolvekFoodInfo(id, mTolvekFoodInfo[id]);
        return changed;
    });
}

std::string PlayerDataSerializer::serializeLevelPackInfo()
{
    // The map iterates in key order, so equal progress always gives an equal string.
    std::string text;
    for (const auto& [name, record] : mLevelPackInfo)
        text += name + ":" + _flags(record.unlocked, 'U') + _flags(record.hasPlayed, 'P') + ";";
    return text;
}

std::string PlayerDataSerializer::serializeLevelInfo()
{
    std::string text;
    for (const auto& [key, record] : mLevelInfo) {
        // Stars are held in a uint8_t; std::to_string promotes them to int and writes digits,
        // where appending the value itself would add a raw character. The field order must match
        // the indices read in deserializeAndMergeLevelInfo.
        text += key + ":" + std::to_string(record.stars) + "," + _flags(record.unlocked != 0, 'U') + "," +
                std::to_string(record.timesFinished) + "," + std::to_string(record.bestScore) + "," +
                std::to_string(record.collectibleFound) + ";";
    }
    return text;
}

std::string PlayerDataSerializer::serializeAchievementInfo()
{
    std::string text;
    for (const auto& [id, record] : mAchievementInfo)
        text += id + ":" + std::to_string(record.progress) + ";";
    return text;
}

std::string PlayerDataSerializer::serializeCollectibleInfo()
{
    std::string text;
    for (const auto& [id, record] : mCollectibleInfo)
        text += std::to_string(id) + ":" + _flags(record.unlocked, 'U') + _flags(record.viewed, 'V') + ";";
    return text;
}

std::string PlayerDataSerializer::serializeTolvekChallengeInfo()
{
    std::string text;
    for (const auto& [id, record] : mTolvekChallengeInfo)
        text += std::to_string(id) + ":" + _flags(record.completed, 'C') + ";";
    return text;
}

std::string PlayerDataSerializer::serializeTolvekFoodInfo()
{
    std::string text;
    for (const auto& [id, record] : mTolvekFoodInfo)
        text += std::to_string(id) + ":" + _flags(record.unlocked, 'U') + _flags(record.viewed, 'V') + ";";
    return text;
}

// Empties the maps and leaves the database alone. Without this call, old progress would remain in
// the maps and be serialized again after the tables were reset.
void PlayerDataSerializer::resetAll()
{
    mLevelPackInfo.clear();
    mLevelInfo.clear();
    mAchievementInfo.clear();
    mCollectibleInfo.clear();
    mTolvekChallengeInfo.clear();
    mTolvekFoodInfo.clear();
}

int PlayerDataSerializer::getStorylineForPack(const std::string& packName)
{
    DatabaseIterator row("Storyline", "LevelPackInfo", "PackName=?", "", {packName});
    return row.next() ? row.getIntAtIndex(0) : -1;
}

std::string PlayerDataSerializer::levelAndStorylineToKey(const std::string& levelName, int storyline)
{
    // Storyline 3 turns "x" into "_m_x". Every other storyline, and the -1 of a pack without a
    // row, keeps the plain name.
    return storyline == MYSTERY_STORYLINE ? MYSTERY_PREFIX + levelName : levelName;
}

std::string PlayerDataSerializer::decodeLevelAndStorylineBitmaskFromKey(const std::string& key, int& storylineMask)
{
    // "_m_" alone is a plain name, not a prefixed empty one.
    if (key.size() >= 4 && key.compare(0, 3, MYSTERY_PREFIX) == 0) {
        // Undoes levelAndStorylineToKey as far as the key allows: "_m_x" gives "x" with mask 16,
        // while a plain key can only say that the storyline is one of the others.
        storylineMask = MYSTERY_MASK;
        return key.substr(3);
    }
    storylineMask = OTHER_STORYLINES_MASK;
    return key;
}

void PlayerDataSerializer::_updateLocalLevelPackInfo(const std::string& packName, LevelPackInfo record)
{
    _updateFlagPair(PlayerDatabaseWrites::PW_CLOUD_PACK, "LevelPackInfo", "HasPlayed", "PackName", packName,
                    record.unlocked, record.hasPlayed);
}

// Applies a merged record to every row of that level name whose pack belongs to the key's
// storyline group. A name without rows changes nothing.
void PlayerDataSerializer::_updateLocalLevelInfo(const std::string& key, LevelInfo record)
{
    int mask = 0;
    const std::string name = decodeLevelAndStorylineBitmaskFromKey(key, mask);

    struct Row {
        int64_t stars;
        bool unlocked;
        int64_t timesFinished;
        int64_t bestScore;
        int64_t collectibleFound;
        std::string pack;
    };
    // Read every row before writing any, so no statement is open on the table
    // while it is updated.
    std::vector<Row> rows;
    {
        DatabaseIterator iterator("Stars,Unlocked,TimesFinished,BestScore,CollectibleFound,PackName", "LevelInfo",
                                  "Name=?", "", {name});
        while (iterator.next()) {
            rows.push_back({ProgressValue::read(ProgressValue::PV_STARS, iterator, 0), _flag(iterator, 1),
                            ProgressValue::read(ProgressValue::PV_COUNT, iterator, 2),
                            ProgressValue::read(ProgressValue::PV_COUNT, iterator, 3),
                            ProgressValue::read(ProgressValue::PV_COLLECTIBLE, iterator, 4),
                            iterator.getStringAtIndex(5)});
        }
    }

    for (const Row& row : rows) {
        const int storyline = getStorylineForPack(row.pack);
        // A row whose pack is unknown has storyline -1 and falls in with the ordinary ones. For
        // the key "_m_x" the mask is 16, so a row of storyline 1 with class 14 gives 16 & 14 = 0
        // and is skipped.
        const int rowClass = storyline == MYSTERY_STORYLINE ? MYSTERY_MASK : OTHER_STORYLINES_MASK;
        if ((mask & rowClass) == 0)
            continue;

        // Each column the record improves; NULL keeps the stored one.
        DatabaseValues values(5, DatabaseValue(nullptr));
        bool improved = false;
        // The column number is the position in the statement: 0 to 4 stand for Stars, Unlocked,
        // TimesFinished, BestScore and CollectibleFound.
        const auto improve = [&values, &improved](size_t column, DatabaseValue value) {
            values[column] = std::move(value);
            improved = true;
        };
        if (record.stars > row.stars)
            improve(0, static_cast<int>(record.stars));
        if (record.unlocked == 1 && !row.unlocked)
            improve(1, 1);
        if (record.timesFinished > row.timesFinished)
            improve(2, static_cast<long long>(record.timesFinished));
        if (record.bestScore > row.bestScore)
            improve(3, static_cast<long long>(record.bestScore));
        // Fills in a missing collectible but does not replace one already found, the same rule as
        // in LevelInfo::merge.
        if (row.collectibleFound == -1 && record.collectibleFound != -1)
            improve(4, static_cast<int>(record.collectibleFound));
        if (!improved)
            continue;

        // A level that its pack does not offer stays untouched while the
        // record would unlock it.
        if (record.unlocked == 1 &&
            DatabaseManager::numResults("ID", "LevelInfo", "Name=? AND Available=0 AND PackName=?",
                                        {name, row.pack}) > 0)
            continue;

        // Name and pack follow the five columns as ?6 and ?7. Both are needed, because the same
        // level name can occur in several packs that improve by different amounts.
        values.emplace_back(name);
        values.emplace_back(row.pack);
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_CLOUD_LEVEL, values);
    }
}

void PlayerDataSerializer::_updateLocalAchievementInfo(const std::string& id, AchievementInfo record)
{
    float storedPercent = 0.0f;
    {
        DatabaseIterator row("PercentComplete", "Achievements", "ID=?", "", {id});
        if (!row.next())
            return;
        storedPercent = static_cast<float>(ProgressValue::readPercent(row, 0));
    }
    // Compares steps, since a step is coarser than the stored percentage: 50 percent is step 127,
    // and step 127 converts back to about 49.8. Writing on equal steps would lower the row.
    if (record.progress <= _progressFromPercent(storedPercent))
        return;
    // 255 steps map back to a hair over 100 in single precision; the table
    // and the achievement service both hold percentages of at most 100.
    const float percent = std::min(record.progress * 0.3921569f, 100.0f);
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_ACHIEVEMENT, {static_cast<double>(percent), id});
    // Reached only when the record is ahead of the row, so repeating the same cloud string does
    // not report the achievement again once the row holds the new percentage.
    AchievementManager::getInstancePtr()->reportAchievement(id, percent, false);
}

void PlayerDataSerializer::_updateLocalCollectibleInfo(unsigned int id, CollectibleInfo record)
{
    _updateFlagPair(PlayerDatabaseWrites::PW_CLOUD_COLLECTIBLE, "CollectibleInfo", "HasViewed", "ID",
                    static_cast<long long>(id), record.unlocked, record.viewed);
}

void PlayerDataSerializer::_updateLocalTolvekChallengeInfo(unsigned int id, TolvekChallengeInfo record)
{
    // A record that is not completed has nothing to add, which saves the query.
    if (!record.completed)
        return;
    // The statement sets Completed to 1 by itself and needs just the id, so the row is read first
    // to avoid storing a completion it already has.
    bool completed = true;
    {
        DatabaseIterator row("Completed", "TolvekChallengeInfo", "ID=?", "", {static_cast<long long>(id)});
        if (!row.next())
            return;
        completed = _flag(row, 0);
    }
    if (!completed)
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_CHALLENGE_COMPLETED, {static_cast<long long>(id)});
}

void PlayerDataSerializer::_updateLocalTolvekFoodInfo(unsigned int id, CollectibleInfo record)
{
    // Differs from the collectible update only in the table and the kind of write; the flags and
    // the key are handled alike.
    _updateFlagPair(PlayerDatabaseWrites::PW_CLOUD_FOOD, "FoodInfo", "HasViewed", "ID", static_cast<long long>(id),
                    record.unlocked, record.viewed);
}

} // namespace Rururuvo
