/*
 * Keeps achievement progress in a local text file that plays the part of the online service. The
 * dictionary holds the shared objects callers work with, while the file holds what has been
 * reported; authenticateLocalPlayer brings the two together. Until it has run, reportAchievement
 * changes the object in memory but not the file. A report reads the whole file, changes one entry
 * and writes everything back.
 */
#include "Host/GameCenterManager.h"

#include "IO/FileHelper.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"

#include <charconv>
#include <pwd.h>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";
// Far above one line per achievement the game has.
const unsigned long kMaxStoreBytes = 1024ul * 1024ul;

// The entire text has to be a number: "99.5" passes, while "99.5%" fails because parsing stops
// before the end. Empty text is an error, and "nan" parses but fails both range comparisons.
bool parsePercent(const std::string& text, float& percent)
{
    const char* const end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, percent);
    return result.ec == std::errc() && result.ptr == end && percent >= 0.0f && percent <= 100.0f;
}

// One line per achievement: no tab or line break inside an identifier.
bool isStorableIdentifier(const std::string& identifier)
{
    return !identifier.empty() && identifier.find_first_of("\t\r\n") == std::string::npos;
}

// Without a precision to_chars writes the shortest text that reads back as the same float, 12.5 as
// "12.5", so repeated rewriting does not drift. It ignores the locale, as from_chars does.
std::string formatPercent(float percent)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), percent);
    return std::string(buffer, result.ptr);
}

} // namespace

GameCenterManager::GameCenterManager(std::string storePath)
    : mStorePath(std::move(storePath)), mGameCenterAvailable(gameCenterAvailable())
{
}

bool GameCenterManager::gameCenterAvailable()
{
    return true;
}

std::string GameCenterManager::localPlayerName()
{
    // The strings in entry point into this buffer, so the name has to be copied into the returned
    // string before the buffer goes. A user without an entry gives a 0 result with found null,
    // hence both tests.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        found->pw_name[0] != '\0')
        return found->pw_name;
    return "Player";
}

// The order matters. The player counts as authenticated before the achievements are sent, or the
// reports coming back would not be stored; a due reset comes before them, or it would wipe them.
// Loading comes last and picks up the remaining stored entries.
void GameCenterManager::authenticateLocalPlayer()
{
    if (!mGameCenterAvailable)
        return;
    mPlayerAlias = localPlayerName();
    mIsPlayerAuthenticated = true;
    if (mWasUpdated) {
        resetAchievements();
        mWasUpdated = false;
    }
    // Comes back through the host's message bridge as reports.
    Torvane::AchievementManager::getInstancePtr()->sendAchievementsToPlatform();
    loadAchievementsIntoDictionary();
}

void GameCenterManager::loadAchievementsIntoDictionary()
{
    if (!mGameCenterAvailable)
        return;
    for (const auto& [identifier, percent] : serviceProgress()) {
        // An entry already in memory stays as it is, because callers may hold its shared pointer
        // and its value may be newer than the file's.
        if (mAchievementsDictionary.count(identifier) != 0)
            continue;
        auto achievement = std::make_shared<Achievement>();
        achievement->identifier = identifier;
        achievement->percentComplete = percent;
        mAchievementsDictionary[identifier] = achievement;
    }
}

GameCenterManager::AchievementRef GameCenterManager::getAchievementForIdentifier(const std::string& identifier)
{
    if (!mGameCenterAvailable)
        return nullptr;
    // operator[] inserts a null pointer for a new identifier, which is filled at once, so no null
    // stays in the dictionary. Asking for an unknown achievement thus creates it, and later calls
    // return the same object.
    AchievementRef& entry = mAchievementsDictionary[identifier];
    if (!entry) {
        entry = std::make_shared<Achievement>();
        entry->identifier = identifier;
    }
    return entry;
}

void GameCenterManager::reportAchievement(const AchievementRef& achievement, float percent)
{
    if (!achievement || !mGameCenterAvailable)
        return;
    // The service takes 0 to 100 only; a report beyond would be refused when
    // the store is read back, losing the achievement.
    percent = percent > 100.0f ? 100.0f : percent >= 0.0f ? percent : 0.0f;
    // The object takes the new value even when it is lower: after 70, a report of 40 leaves 40 in
    // memory and 70 in the file.
    achievement->percentComplete = percent;
    if (!mIsPlayerAuthenticated)
        return;
    if (!isStorableIdentifier(achievement->identifier)) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "achievement identifier unfit for %s; not reported\n", mStorePath.c_str());
        return;
    }
    std::map<std::string, float> progress = serviceProgress();
    // Like the real service, a lower report never takes progress back.
    auto stored = progress.find(achievement->identifier);
    if (stored != progress.end() && stored->second >= percent)
        return;
    progress[achievement->identifier] = percent;
    _writeServiceProgress(progress);
}

void GameCenterManager::resetAchievements()
{
    if (!mGameCenterAvailable)
        return;
    // References handed out earlier stay valid but no longer belong to the dictionary; the next
    // lookup creates a new object.
    mAchievementsDictionary.clear();
    if (_writeServiceProgress({}))
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "Achievements Reset!\n");
}

std::string GameCenterManager::getPlayerAliasUTF8String() const
{
    return mGameCenterAvailable && mIsPlayerAuthenticated ? mPlayerAlias : std::string();
}

void GameCenterManager::setWasUpdated()
{
    mWasUpdated = true;
}

// A missing file simply means no progress yet and is not logged. Other failures are logged and
// give an empty map, so callers cannot tell them apart from a fresh start.
std::map<std::string, float> GameCenterManager::serviceProgress() const
{
    std::map<std::string, float> progress;
    if (Torvane::FileHelper::isLinkLeavingItsFolder(mStorePath)) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "%s: a link that leaves its folder; not read\n", mStorePath.c_str());
        return progress;
    }
    char* bytes = nullptr;
    unsigned long length = 0;
    const Torvane::FileHelper::ReadResult read =
        Torvane::FileHelper::readRegularFile(mStorePath, kMaxStoreBytes, bytes, length);
    if (read != Torvane::FileHelper::RR_OK) {
        if (read != Torvane::FileHelper::RR_MISSING)
            Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "%s: not read: %s\n",
                                    mStorePath.c_str(), Torvane::FileHelper::describe(read));
        return progress;
    }
    // The reader hands over an array that must be freed here; the string has copied it, so it can
    // go before the lines are read.
    std::istringstream in(std::string(bytes, length));
    delete[] bytes;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // getline strips only the line feed, so the carriage return of a file with Windows line
        // ends would otherwise spoil the percent.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const size_t tab = line.find('\t');
        float percent = 0.0f;
        if (tab == std::string::npos || !isStorableIdentifier(line.substr(0, tab)) ||
            !parsePercent(line.substr(tab + 1), percent)) {
            Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                    "%s line %d: not an identifier, a tab and a percent from 0 to 100; skipped\n",
                                    mStorePath.c_str(), lineNumber);
            continue;
        }
        // If an identifier occurs twice, the later line wins, even with a lower percent.
        progress[line.substr(0, tab)] = percent;
    }
    return progress;
}

// Written beside the file and renamed over it, so a crash mid-write leaves
// the previous progress whole.
bool GameCenterManager::_writeServiceProgress(const std::map<std::string, float>& progress) const
{
    std::ostringstream out;
    // The map is sorted, so the same progress gives the same bytes. Each line must be readable by
    // serviceProgress, which is why reportAchievement turns away identifiers with tabs or line
    // breaks. An empty map writes an empty file, which is how a reset clears the store.
    for (const auto& [identifier, percent] : progress)
        out << identifier << '\t' << formatPercent(percent) << '\n';
    std::string reason;
    if (!Torvane::FileHelper::replaceFileContents(mStorePath, out.str(), reason)) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "%s: cannot be written: %s\n",
                                mStorePath.c_str(), reason.c_str());
        return false;
    }
    return true;
}

} // namespace Rururuvo
