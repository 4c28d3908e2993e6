/*
 * Collects results of play in memory and writes them to the player database as one unit. Both
 * book() overloads fold a new result into the kept one for the same level or challenge, then call
 * _store(), which tries everything kept inside one savepoint. Success empties the three
 * containers; a refusal undoes the attempt, logs it and leaves them as they were, so the next
 * book() or flush() tries again. The containers live in memory only, so whatever is still kept
 * when the process ends is lost.
 */
#include "Game/ProgressBookings.h"

#include "Game/PlayerDatabaseWrites.h"

#include "Database/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Utilities.h"

#include <sqlite3.h>

#include <algorithm>

using Torvane::DatabaseManager;
using Torvane::Logger;
using Torvane::Utilities;

namespace Rururuvo {

std::vector<ProgressBookings::LevelResult> ProgressBookings::mLevels;
std::vector<ProgressBookings::ChallengeResult> ProgressBookings::mChallenges;
std::set<std::pair<std::string, std::string>> ProgressBookings::mUnlocks;
ProgressBookings::RefusalListener ProgressBookings::mListener;
bool ProgressBookings::mToldThisRun = false;

namespace {

const char* const kChannel = "QLH";
const char* const kSavepoint = "progress_booking";

bool storeLevel(const ProgressBookings::LevelResult& result)
{
    // Values are matched to the statement by position, with the pack and level names last. The
    // level to unlock is not among them; it travels through mUnlocks.
    return PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_BOOKING,
                                       {result.plays, result.finishes, result.retries, result.stars, result.bestScore,
                                        result.playTime, result.packName, result.levelName});
}

bool storeChallenge(const ProgressBookings::ChallengeResult& result)
{
    return PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_CHALLENGE_BOOKING,
                                       {result.plays, result.completions, result.challengeId});
}

} // namespace

bool ProgressBookings::book(const LevelResult& result)
{
    // Both names have to match, so levels of the same name in two packs stay separate.
    const auto same = std::find_if(mLevels.begin(), mLevels.end(), [&result](const LevelResult& kept) {
        return kept.packName == result.packName && kept.levelName == result.levelName;
    });
    if (same == mLevels.end()) {
        mLevels.push_back(result);
    } else {
        // Merging must give what two separate writes would have given. Kept plays 1, finishes 0,
        // retries 2, stars 1 and a new result of 1, 1, 0, 3 become 2, 1, 2, 3: counts add up,
        // retries 0 changes nothing and the better stars win.
        same->plays = Utilities::saturatingAdd(same->plays, result.plays);
        same->finishes = Utilities::saturatingAdd(same->finishes, result.finishes);
        if (result.retries > 0)
            same->retries = result.retries;
        same->stars = std::max(same->stars, result.stars);
        same->bestScore = std::max(same->bestScore, result.bestScore);
        same->playTime = Utilities::saturatingAdd(same->playTime, result.playTime);
    }
    // Unlocks are kept apart from the results, so merging two results of a level loses neither
    // one's unlock, and the set drops repeats.
    if (!result.unlockLevel.empty())
        mUnlocks.insert({result.packName, result.unlockLevel});
    return _store();
}

bool ProgressBookings::book(const ChallengeResult& result)
{
    const auto same = std::find_if(mChallenges.begin(), mChallenges.end(), [&result](const ChallengeResult& kept) {
        return kept.challengeId == result.challengeId;
    });
    if (same == mChallenges.end()) {
        mChallenges.push_back(result);
    } else {
        same->plays = Utilities::saturatingAdd(same->plays, result.plays);
        same->completions = Utilities::saturatingAdd(same->completions, result.completions);
    }
    return _store();
}

bool ProgressBookings::flush()
{
    return pendingCount() == 0 || _store();
}

void ProgressBookings::discard()
{
    mLevels.clear();
    mChallenges.clear();
    mUnlocks.clear();
}

size_t ProgressBookings::pendingCount()
{
    // Counts writes, not results: one kept level result that also opens a level counts as two.
    return mLevels.size() + mChallenges.size() + mUnlocks.size();
}

void ProgressBookings::setRefusalListener(RefusalListener listener)
{
    mListener = std::move(listener);
}

void ProgressBookings::reset()
{
    discard();
    mListener = nullptr;
    mToldThisRun = false;
}

bool ProgressBookings::_store()
{
    const int key = DatabaseManager::firstEntryInMap();
    sqlite3* db = DatabaseManager::getDatabase(key);
    // Stands as the cause for the log and the listener when there is no connection to ask.
    int code = SQLITE_CANTOPEN;
    std::string message = "no player database is open";
    if (db) {
        // Outside a transaction SAVEPOINT opens one and its RELEASE commits; inside one, RELEASE
        // only hands the changes to the outer transaction.
        const bool outermost = sqlite3_get_autocommit(db) != 0;
        bool stored = DatabaseManager::queryDatabase(key, std::string("SAVEPOINT ") + kSavepoint);
        const bool begun = stored;
        for (const LevelResult& result : mLevels)
            stored = stored && storeLevel(result);
        for (const ChallengeResult& result : mChallenges)
            stored = stored && storeChallenge(result);
        for (const auto& [pack, level] : mUnlocks)
            stored = stored && PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_LEVEL_UNLOCK, {pack, level});
        // The commit itself is where a full disk shows.
        stored = stored && DatabaseManager::queryDatabase(key, std::string("RELEASE ") + kSavepoint);
        if (stored) {
            discard();
            return true;
        }
        // Read before the rollback, whose own statements replace the connection's last error.
        code = sqlite3_extended_errcode(db);
        message = sqlite3_errmsg(db);
        // Nothing of the attempt may stay behind, or the kept results would
        // be counted again by the next one.
        if (begun && sqlite3_get_autocommit(db) == 0) {
            // ROLLBACK TO undoes the writes but leaves the savepoint open, so RELEASE has to
            // follow. SQLite may already have rolled everything back by itself on some errors,
            // which is why autocommit is checked first.
            sqlite3_exec(db, (std::string("ROLLBACK TO ") + kSavepoint + "; RELEASE " + kSavepoint).c_str(), nullptr,
                         nullptr, nullptr);
            if (outermost && sqlite3_get_autocommit(db) == 0)
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    for (const LevelResult& result : mLevels)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "The result of level %s was not stored (%s); it is kept to be stored later\n",
                       result.levelName.c_str(), message.c_str());
    for (const ChallengeResult& result : mChallenges)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "The result of challenge %d was not stored (%s); it is kept to be stored later\n",
                       result.challengeId, message.c_str());
    if (!mToldThisRun && mListener) {
        // Set before the call, so a listener that books again is not called a second time. Without
        // a listener the flag stays false, and a later refusal can still be told.
        mToldThisRun = true;
        mListener(StorageFault::fromSQLite(code));
    }
    return false;
}

} // namespace Rururuvo
