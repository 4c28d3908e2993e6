#include "PlayerData/ProgressBookings.h"

#include "PlayerData/LandedResults.h"
#include "PlayerData/ResultJournal.h"

#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/FaultsTold.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>

#include <algorithm>

using Torvane::DatabaseManager;
using Torvane::DatabaseValue;
using Torvane::DatabaseValues;
using Torvane::Logger;

namespace Rururuvo {

std::vector<KeptResult> ProgressBookings::mKept;
ProgressBookings::RefusalListener ProgressBookings::mListener;
ProgressBookings::LossListener ProgressBookings::mLossListener;
std::string ProgressBookings::mJournalPath;
std::string ProgressBookings::mJournalText;
bool ProgressBookings::mJournalHoldsKept = false;
bool ProgressBookings::mToldThisRun = false;
bool ProgressBookings::mTellPending = false;
StorageFault ProgressBookings::mPendingFault;
bool ProgressBookings::mLossTold = false;
StorageFault ProgressBookings::mLastFault;
std::vector<StorageFault> ProgressBookings::mLossesToTell;
std::vector<StorageFault> ProgressBookings::mLossesTold;
float ProgressBookings::mSinceRetry = 0.0f;

namespace {

using W = PlayerDatabaseWrites;

const char* const kChannel = "QLH";
const char* const kSavepoint = "kept_result";
// Kept results are tried again at every write and retry, and the journal
// written again with them: each fault is told once per cause, not per try.
Torvane::FaultsTold sFaultsTold;
const char* const kResultKept = "result kept";
const char* const kResultLost = "result lost";
const char* const kKeptNotStored = "kept result not stored";
const char* const kJournalUnwritable = "journal unwritable";
const char* const kJournalUnremovable = "journal unremovable";

// Kept results a retry could not store for one reason: told as one line.
struct Refusal {
    std::string reason;
    std::string firstSubject;
    size_t others = 0;
};

// A write that sets a value (rather than adding to it or raising it) and the
// row it sets: a kept one stored after a later write of the same row would
// undo that write. Partial writes bind NULL for the columns they leave.
struct SetShape {
    // Writes of one group set the same columns of the same table.
    int group = -1;
    std::vector<size_t> key;
    std::vector<size_t> values;
    bool partial = false;
};

enum Group { G_NONE = -1, G_SETTING, G_PLAYER_DATA, G_OWN_KIND };

SetShape shapeOf(W::Kind kind)
{
    const int own = G_OWN_KIND + static_cast<int>(kind);
    switch (kind) {
    case W::PW_COLLECTIBLE_FOUND: return {own, {1, 2}, {0}, false};
    case W::PW_ACHIEVEMENT: return {own, {1}, {0}, false};
    case W::PW_SETTING: return {G_SETTING, {1}, {0}, false};
    case W::PW_SETTING_INSERT: return {G_SETTING, {0}, {1}, false};
    case W::PW_EVENT_VALUE:
    case W::PW_INSTALL_ID:
    case W::PW_LANGUAGE: return {G_PLAYER_DATA, {1}, {0}, false};
    case W::PW_AGE: return {G_PLAYER_DATA, {0}, {1}, false};
    case W::PW_CROSS_SELL: return {own, {4}, {0, 1, 2, 3}, true};
    case W::PW_CLOUD_LEVEL: return {own, {5, 6}, {0, 1, 2, 3, 4}, true};
    case W::PW_CLOUD_PACK:
    case W::PW_CLOUD_COLLECTIBLE:
    case W::PW_CLOUD_FOOD: return {own, {2}, {0, 1}, true};
    default: break;
    }
    return {};
}

bool sameValue(const DatabaseValue& a, const DatabaseValue& b)
{
    const auto integral = [](const DatabaseValue& v) {
        return v.getType() == DatabaseValue::TYPE_INT || v.getType() == DatabaseValue::TYPE_INT64;
    };
    if (integral(a) && integral(b))
        return a.getInteger() == b.getInteger();
    return a == b;
}

bool sameRow(const ResultWrite& a, const SetShape& shapeA, const ResultWrite& b, const SetShape& shapeB)
{
    if (shapeA.group != shapeB.group || shapeA.key.size() != shapeB.key.size())
        return false;
    for (size_t i = 0; i < shapeA.key.size(); ++i) {
        const size_t ia = shapeA.key[i];
        const size_t ib = shapeB.key[i];
        if (ia >= a.values.size() || ib >= b.values.size() || !sameValue(a.values[ia], b.values[ib]))
            return false;
    }
    return true;
}

// Clears in `kept` the columns `later` sets; true when it sets nothing any more.
bool clearColumnsSetBy(ResultWrite& kept, const ResultWrite& later, const SetShape& shape)
{
    bool setsAny = false;
    for (const size_t i : shape.values) {
        if (i >= kept.values.size() || i >= later.values.size())
            continue;
        if (later.values[i].getType() != DatabaseValue::TYPE_NULL)
            kept.values[i] = DatabaseValue(nullptr);
        setsAny = setsAny || kept.values[i].getType() != DatabaseValue::TYPE_NULL;
    }
    return !setsAny;
}

// A write that failed while its connection reports no error changed no row:
// the row it is for is gone, and no retry brings it back.
bool changedNoRow(int code)
{
    return code == SQLITE_OK;
}

// What a result is about, for the log: the level or challenge it books, or
// the write and the row it names.
std::string subjectOf(const KeptResult& result)
{
    if (result.writes.empty())
        return "nothing";
    const ResultWrite& first = result.writes.front();
    if (first.values.empty())
        return PlayerDatabaseWrites::of(first.kind).description;
    const DatabaseValue& last = first.values.back();
    const std::string row = last.getType() == DatabaseValue::TYPE_TEXT ? last.getText() : std::to_string(last.getInteger());
    if (first.kind == W::PW_BOOKING)
        return "level " + row;
    if (first.kind == W::PW_CHALLENGE_BOOKING)
        return "challenge " + row;
    return std::string(PlayerDatabaseWrites::of(first.kind).description) + " (" + row + ")";
}

// The refusal in the player's words, its cause looked for in the database
// that refused it, or the player's own when none is open.
StorageFault faultOf(int code)
{
    sqlite3* db = DatabaseManager::getDatabase(DatabaseManager::firstEntryInMap());
    const char* open = db ? sqlite3_db_filename(db, "main") : nullptr;
    if (open && *open)
        return StorageFault::fromSQLite(code, open);
    return StorageFault::fromSQLite(code, GameSettings::UserStoreBasePath.empty() ? std::string()
                                                                                 : GameSettings::playerDatabasePath());
}

} // namespace

bool ProgressBookings::book(const LevelResult& result)
{
    KeptResult kept;
    kept.writes.push_back({W::PW_BOOKING,
                           {result.plays, result.finishes, result.retries, result.stars, result.bestScore,
                            result.playTime, result.packName, result.levelName}});
    if (result.collectibleId >= 0) {
        kept.writes.push_back(
            {result.collectibleIsFood ? W::PW_FOOD_UNLOCK : W::PW_COLLECTIBLE_UNLOCK, {result.collectibleId}});
        kept.writes.push_back({W::PW_COLLECTIBLE_FOUND, {result.collectibleId, result.packName, result.levelName}});
    }
    if (!result.unlockLevel.empty())
        kept.writes.push_back({W::PW_LEVEL_UNLOCK, {result.packName, result.unlockLevel}});
    return _submit(std::move(kept));
}

bool ProgressBookings::book(const ChallengeResult& result)
{
    KeptResult kept;
    kept.writes.push_back({W::PW_CHALLENGE_BOOKING, {result.plays, result.completions, result.challengeId}});
    return _submit(std::move(kept));
}

bool ProgressBookings::store(PlayerDatabaseWrites::Kind kind, const DatabaseValues& values)
{
    KeptResult kept;
    kept.writes.push_back({kind, values});
    return _submit(std::move(kept));
}

bool ProgressBookings::store(std::vector<ResultWrite> writes)
{
    KeptResult kept;
    kept.writes = std::move(writes);
    return _submit(std::move(kept));
}

void ProgressBookings::update(float seconds)
{
    // The alert covers the game, and a cover puts the pause overlay over a
    // level on top: while screens are still changing (the results of the
    // booked level on their way in) the level would look on top and be
    // paused under its own results.
    const bool screensSettled =
        Torvane::ScreenManager::mPrepList.empty() && !Torvane::ScreenManager::isTransitioning();
    if (progressLost() && !mLossTold && mLossListener) {
        // Kept nowhere, a result is not kept: "saved as soon as it can" would
        // contradict the loss, so the loss alone is told, with the reason.
        mTellPending = false;
        mToldThisRun = true;
        mLossTold = true;
        mLossListener(mLastFault);
    }
    if (mTellPending && mListener && screensSettled) {
        mTellPending = false;
        mToldThisRun = true;
        mListener(mPendingFault);
    }
    if (mLossListener && screensSettled) {
        const std::vector<StorageFault> losses = std::move(mLossesToTell);
        mLossesToTell.clear();
        for (const StorageFault& loss : losses)
            mLossListener(loss);
    }
    if (mKept.empty()) {
        mSinceRetry = 0.0f;
        return;
    }
    mSinceRetry += seconds;
    if (mSinceRetry < kRetrySeconds)
        return;
    mSinceRetry = 0.0f;
    _landKept();
    _writeJournal();
}

bool ProgressBookings::flush()
{
    _landKept();
    _writeJournal();
    return mKept.empty();
}

void ProgressBookings::discard()
{
    mKept.clear();
    _writeJournal();
}

size_t ProgressBookings::pendingCount()
{
    return mKept.size();
}

bool ProgressBookings::progressLost()
{
    // Without a journal path (before the start is done) nothing is written
    // down yet, so nothing is known to be lost.
    return !mJournalPath.empty() && !mKept.empty() && !mJournalHoldsKept;
}

void ProgressBookings::start(const std::string& journalPath)
{
    // The journal is stored while a wait for a lock is still affordable: the
    // frame loop is not running yet.
    setJournalPath(journalPath);
    storeJournal();
    PlayerDatabaseWrites::routeEngineWrites();
    DatabaseManager::setBusyTimeout(DatabaseManager::firstEntryInMap(), DatabaseManager::kFrameBusyMilliseconds);
}

void ProgressBookings::setJournalPath(const std::string& path)
{
    mJournalPath = path;
    mJournalText.clear();
    mJournalHoldsKept = false;
}

void ProgressBookings::storeJournal()
{
    if (mJournalPath.empty())
        return;
    std::string text;
    std::string reason;
    bool found = false;
    std::vector<KeptResult> results;
    const bool read = ResultJournal::load(mJournalPath, text, found, reason);
    if (!found)
        return;
    if (!read || !ResultJournal::parse(text, results, reason)) {
        const bool aside = ResultJournal::setAside(mJournalPath);
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "The journal of kept results %s is damaged (%s): %s, its results not stored\n",
                       mJournalPath.c_str(), reason.c_str(), aside ? "set aside" : "left where it is");
        _lost(StorageFault(StorageFault::SF_KEPT_DAMAGED));
        return;
    }
    // The file on disk is what the next write replaces or removes.
    mJournalText = text;
    mJournalHoldsKept = true;
    for (KeptResult& result : results)
        mKept.push_back(std::move(result));
    _landKept();
    _writeJournal();
}

void ProgressBookings::setRefusalListener(RefusalListener listener)
{
    mListener = std::move(listener);
}

void ProgressBookings::setLossListener(LossListener listener)
{
    mLossListener = std::move(listener);
}

void ProgressBookings::reset()
{
    mKept.clear();
    mListener = nullptr;
    mLossListener = nullptr;
    mJournalPath.clear();
    mJournalText.clear();
    mJournalHoldsKept = false;
    mToldThisRun = false;
    mTellPending = false;
    mPendingFault = StorageFault();
    mLossTold = false;
    mLastFault = StorageFault();
    mLossesToTell.clear();
    mLossesTold.clear();
    mSinceRetry = 0.0f;
    sFaultsTold.clearAll();
    PlayerDatabaseWrites::forgetRefusalsTold();
}

bool ProgressBookings::_submit(KeptResult result)
{
    int code = SQLITE_OK;
    std::string message;
    // Inside a transaction of its caller the write is the caller's: kept, it
    // would land alone after the caller rolled back the rest, and kept ones
    // landed here would be undone by that rollback.
    sqlite3* db = DatabaseManager::getDatabase(DatabaseManager::firstEntryInMap());
    if (db && sqlite3_get_autocommit(db) == 0)
        return _land(result, code, message);
    std::string supersededToken = _supersede(result);
    _landKept();
    const bool landed = _land(result, code, message);
    if (!landed && changedNoRow(code)) {
        _dropRowless(result);
    } else if (!landed) {
        // In place of the one it replaced: a setting rewritten every frame
        // leaves the journal as it is until its value changes.
        result.token = std::move(supersededToken);
        _keep(std::move(result), code, message);
    }
    _writeJournal();
    return landed;
}

void ProgressBookings::_keep(KeptResult result, int code, const std::string& message)
{
    if (result.token.empty())
        result.token = ResultJournal::newToken();
    mKept.push_back(std::move(result));
    // Written into a journal the next start refuses, it would cost every
    // other kept result with it: one the journal cannot hold is lost alone,
    // now.
    std::string text;
    std::string reason;
    if (!ResultJournal::formatReadable(mKept, text, reason)) {
        if (sFaultsTold.tell(kResultLost, message + '\n' + reason))
            Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                           "The result of %s is lost: it was not stored (%s) and the journal of kept results "
                           "cannot hold it (%s)\n",
                           subjectOf(mKept.back()).c_str(), message.c_str(), reason.c_str());
        mKept.pop_back();
        _lost(faultOf(code));
        return;
    }
    sFaultsTold.clear(kResultLost);
    if (sFaultsTold.tell(kResultKept, message))
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "The result of %s was not stored (%s); it is kept to be stored later\n",
                       subjectOf(mKept.back()).c_str(), message.c_str());
    _refused(code, message);
}

std::string ProgressBookings::_supersede(const KeptResult& later)
{
    std::string token;
    for (const ResultWrite& write : later.writes) {
        const SetShape shape = shapeOf(write.kind);
        if (shape.group == G_NONE)
            continue;
        for (KeptResult& kept : mKept) {
            for (auto earlier = kept.writes.begin(); earlier != kept.writes.end();) {
                const SetShape earlierShape = shapeOf(earlier->kind);
                const bool superseded = earlierShape.group != G_NONE && sameRow(*earlier, earlierShape, write, shape) &&
                                        (!shape.partial || earlier->kind != write.kind ||
                                         clearColumnsSetBy(*earlier, write, shape));
                earlier = superseded ? kept.writes.erase(earlier) : earlier + 1;
            }
        }
    }
    // A kept result whose every write the later one replaces is the later
    // one's earlier form: its token has not landed (it is kept), and a copy of
    // it in an older journal must not land after the later one did.
    for (auto kept = mKept.begin(); kept != mKept.end();) {
        if (!kept->writes.empty()) {
            ++kept;
            continue;
        }
        if (token.empty())
            token = std::move(kept->token);
        kept = mKept.erase(kept);
    }
    return token;
}

bool ProgressBookings::_land(const KeptResult& result, int& code, std::string& message)
{
    const int key = DatabaseManager::firstEntryInMap();
    sqlite3* db = DatabaseManager::getDatabase(key);
    if (!db) {
        code = SQLITE_CANTOPEN;
        message = "no player database is open";
        return false;
    }
    const auto failed = [&] {
        code = sqlite3_extended_errcode(db);
        message = code == SQLITE_OK ? "a write changed no row" : sqlite3_errmsg(db);
        return false;
    };
    // One statement is a transaction of its own.
    if (result.token.empty() && result.writes.size() == 1)
        return PlayerDatabaseWrites::run(result.writes.front().kind, result.writes.front().values) || failed();

    const bool outermost = sqlite3_get_autocommit(db) != 0;
    bool stored = DatabaseManager::queryDatabase(key, std::string("SAVEPOINT ") + kSavepoint);
    const bool begun = stored;
    bool landedBefore = false;
    if (stored && !result.token.empty())
        stored = LandedResults::prepare(db) && LandedResults::landed(db, result.token, landedBefore);
    if (!landedBefore) {
        for (const ResultWrite& write : result.writes)
            stored = stored && PlayerDatabaseWrites::run(write.kind, write.values);
        if (!result.token.empty())
            stored = stored && LandedResults::mark(db, result.token);
    }
    // The commit itself is where a full disk shows.
    stored = stored && DatabaseManager::queryDatabase(key, std::string("RELEASE ") + kSavepoint);
    if (stored)
        return true;
    failed();
    // Nothing of the attempt may stay behind, or the result would be counted
    // again when it lands.
    if (begun && sqlite3_get_autocommit(db) == 0) {
        sqlite3_exec(db, (std::string("ROLLBACK TO ") + kSavepoint + "; RELEASE " + kSavepoint).c_str(), nullptr,
                     nullptr, nullptr);
        if (outermost && sqlite3_get_autocommit(db) == 0)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return false;
}

void ProgressBookings::_landKept()
{
    std::vector<Refusal> refusals;
    const bool tried = !mKept.empty();
    int code = SQLITE_OK;
    std::string message;
    for (auto it = mKept.begin(); it != mKept.end();) {
        int attempt = SQLITE_OK;
        if (_land(*it, attempt, message)) {
            it = mKept.erase(it);
            continue;
        }
        if (changedNoRow(attempt)) {
            _dropRowless(*it);
            it = mKept.erase(it);
            continue;
        }
        auto same = std::find_if(refusals.begin(), refusals.end(),
                                 [&](const Refusal& refusal) { return refusal.reason == message; });
        if (same == refusals.end()) {
            refusals.push_back({message, subjectOf(*it)});
            same = refusals.end() - 1;
        } else {
            ++same->others;
        }
        code = attempt;
        ++it;
        // The rest stay kept, untried, as refused alike: trying each of a
        // thousand would cost a frame thousands of statements.
        if (StorageFault::ofTheWholeFile(attempt)) {
            same->others += static_cast<size_t>(mKept.end() - it);
            break;
        }
    }
    if (refusals.empty()) {
        // Only a result stored shows the cause gone; with none to try (a
        // later write replaced them all) nothing changed.
        if (tried)
            sFaultsTold.clear(kKeptNotStored);
        return;
    }
    for (const Refusal& refusal : refusals) {
        if (!sFaultsTold.tell(kKeptNotStored, refusal.reason))
            continue;
        if (refusal.others == 0)
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "The kept result of %s was not stored (%s); kept\n",
                           refusal.firstSubject.c_str(), refusal.reason.c_str());
        else
            Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                           "The kept result of %s and %zu others were not stored (%s); kept\n",
                           refusal.firstSubject.c_str(), refusal.others, refusal.reason.c_str());
    }
    _refused(code, message);
}

void ProgressBookings::_refused(int code, const std::string&)
{
    mLastFault = faultOf(code);
    if (mToldThisRun || mTellPending)
        return;
    mTellPending = true;
    mPendingFault = mLastFault;
}

void ProgressBookings::_lost(StorageFault fault)
{
    if (std::find(mLossesTold.begin(), mLossesTold.end(), fault) != mLossesTold.end())
        return;
    mLossesTold.push_back(fault);
    mLossesToTell.push_back(fault);
}

void ProgressBookings::_dropRowless(const KeptResult& result)
{
    Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                   "The result of %s is lost: a row it writes is no longer in the player database\n",
                   subjectOf(result).c_str());
    _lost(StorageFault(StorageFault::SF_ROW_GONE));
}

void ProgressBookings::_writeJournal()
{
    // Nothing is kept: whatever refuses results next is a fault of its own.
    if (mKept.empty()) {
        sFaultsTold.clear(kResultKept);
        sFaultsTold.clear(kJournalUnwritable);
    }
    if (mJournalPath.empty()) {
        mJournalHoldsKept = false;
        return;
    }
    if (mKept.empty()) {
        mJournalHoldsKept = true;
        if (mJournalText.empty())
            return;
        if (!ResultJournal::remove(mJournalPath)) {
            if (sFaultsTold.tell(kJournalUnremovable, mJournalPath))
                Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                               "The journal of kept results %s could not be removed; the next start skips what "
                               "landed\n",
                               mJournalPath.c_str());
            return;
        }
        sFaultsTold.clear(kJournalUnremovable);
        mJournalText.clear();
        _forgetLandedTokens();
        return;
    }
    std::string text;
    std::string reason;
    // Results kept before the start took a former run's journal may not fit
    // beside it; the journal on disk then stays as it is, readable.
    const bool readable = ResultJournal::formatReadable(mKept, text, reason);
    if (readable && text == mJournalText && mJournalHoldsKept)
        return;
    if (readable && ResultJournal::save(mJournalPath, text, reason)) {
        mJournalText = text;
        mJournalHoldsKept = true;
        sFaultsTold.clear(kJournalUnwritable);
        return;
    }
    if (sFaultsTold.tell(kJournalUnwritable, mJournalPath + '\n' + reason))
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "The kept results cannot be written to %s (%s): they are lost when the game exits\n",
                       mJournalPath.c_str(), reason.c_str());
    mJournalHoldsKept = false;
}

void ProgressBookings::_forgetLandedTokens()
{
    const int key = DatabaseManager::firstEntryInMap();
    if (sqlite3* db = DatabaseManager::getDatabase(key))
        LandedResults::forget(db);
}

} // namespace Rururuvo
