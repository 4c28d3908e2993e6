/*
 * Recognises the temporary files that interrupted saves left in the player folder, and hands that
 * test to the sweep that removes them. The folder, relative to the player folder, decides which
 * saved names are looked for. The entry must then be such a name dressed as a temporary, with a
 * random tail and, for some writers, a leading dot. Where the saved names are not fixed, the name
 * is cut out of the entry first and judged by its form.
 */
#include "Host/SaveLeftovers.h"

#include "Host/CloudStore.h"
#include "Host/ContentUpdateFlow.h"
#include "Host/DovelAssetManager.h"
#include "Host/GameCenterManager.h"
#include "Host/HostMessageDispatcher.h"
#include "Host/RewardAssetManager.h"
#include "PlayerData/ResultJournal.h"

#include "EasyCache.h"
#include "XKVBacklogManager.h"
#include "XKVInstallValues.h"
#include "XKVUserDefaults.h"

#include "IO/SaveLeftoverSweep.h"
#include "IO/SaveTemporary.h"

namespace Rururuvo {

namespace {

using Torvane::SaveTemporary;

// The engine's writer made ".<name>.XXXXXX" beside <name>.
bool dotted(const std::string& entry, const char* saved)
{
    return SaveTemporary::isMadeFrom(entry, "." + std::string(saved) + ".");
}

// The property-list writer made "<name>.XXXXXX".
bool suffixed(const std::string& entry, const char* saved)
{
    return SaveTemporary::isMadeFrom(entry, std::string(saved) + ".");
}

// The saved name inside ".<name>.XXXXXX", or empty.
std::string savedNameInDotted(const std::string& entry)
{
    // The tail is a dot plus the random characters. With six of those it is 7 long, so ".a.XXXXXX"
    // (9 characters) yields "a", while 8 characters or fewer leave no name between the dots.
    const size_t tail = 1 + SaveTemporary::kRandomLength;
    if (entry.size() <= 1 + tail || entry[0] != '.')
        return "";
    const std::string saved = entry.substr(1, entry.size() - 1 - tail);
    // The cut goes by length alone, so the entry is checked against the name it yielded.
    return SaveTemporary::isMadeFrom(entry, "." + saved + ".") ? saved : "";
}

bool isUpperHex(const std::string& text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return !text.empty();
}

bool isBelow(const std::string& folder, const std::string& top)
{
    // The slash takes part in the comparison, so that a sibling folder whose name merely begins
    // with top does not count as below it.
    return folder == top || folder.compare(0, top.size() + 1, top + "/") == 0;
}

} // namespace

bool SaveLeftovers::isEarlierTemporary(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return dotted(name, ResultJournal::kFileName) || dotted(name, HostMessageDispatcher::kDatabaseFileName) ||
               dotted(name, GameCenterManager::kStoreFileName) || suffixed(name, XKVInstallValues::kFileName);
    if (folder == ContentUpdateFlow::kZoltFolderName)
        return suffixed(name, ContentUpdateFlow::kLocalCatalogFileName) ||
               suffixed(name, DovelAssetManager::kCatalogFileName) ||
               suffixed(name, RewardAssetManager::kCatalogFileName);
    if (isBelow(folder, XKVBacklogManager::kFolderName)) {
        // This prefix counts at any depth below the backlog folder; the defaults file's temporary
        // counts in its own folder only.
        if (SaveTemporary::isMadeFrom(name, ".incoming-"))
            return true;
        return folder == XKVUserDefaults::kFolderName && dotted(name, XKVUserDefaults::kFileName);
    }
    if (folder == CloudStore::kDefaultFolderName)
        return CloudStore::isValueFileName(savedNameInDotted(name));
    // The URL cache keeps each response under its key, an MD5 digest in hex.
    const size_t slash = folder.find_last_of('/');
    const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
    const std::string key = savedNameInDotted(name);
    // Only the last part of the path is compared, so the cache folder is recognised at any depth.
    return last == EasyCache::kURLCacheDir && key.size() == 32 && isUpperHex(key);
}

bool SaveLeftovers::remove(const std::string& playerFolder, const std::vector<std::string>& leftAlone)
{
    return Torvane::SaveLeftoverSweep::run(playerFolder, leftAlone, isEarlierTemporary);
}

} // namespace Rururuvo
