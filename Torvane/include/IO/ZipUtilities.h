#pragma once

#include "Database/DatabaseManager.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Torvane {

// Installs what a downloaded content archive describes in its description
// file: sounds, textures, atlases and streamed tracks are picked up again,
// SQL scripts run on the open databases (all scripts of one description
// within the growth limit of one), retired files are deleted (when
// asked, only where the installed copy is older). The description and the
// ".ver" files beside installed content come from the network and are read
// defensively: a script must name an open database and a content name that
// stays in the file manager's folders, a deletion must stay inside the
// archive's base folder; anything else is refused and logged.
class ZipUtilities {
public:
    enum GroupKind { GK_SOUNDS, GK_TEXTURES, GK_ATLASES, GK_TRACKS, GK_SCRIPTS };

    struct Entry {
        std::string path;
        bool hasReload = false;
        int reload = 0;
        int databaseKey = 0;
    };
    struct Group {
        GroupKind kind = GK_SOUNDS;
        std::vector<Entry> entries;
    };
    struct Deletion {
        std::string path;
        bool relative = false;
        bool hasVersion = false;
        int version = 0;
    };
    // What a description asks for, in document order.
    struct ArchiveDescription {
        std::vector<Group> groups;
        std::vector<Deletion> deletions;
    };

    // The base folder of the archive being installed: streamed tracks and
    // relative deletions are under it, and no deletion leaves it.
    static std::string mUserStoreBasePath;

    // Reads and applies the description; with the standard file handler it
    // has run when this returns. A descriptionPath naming a file outside the
    // search folders is the host's own and is read as it stands; otherwise
    // it is a content name.
    static void LoadArchiveDescription(const std::string& descriptionPath, const std::string& basePath,
                                       bool deleteDescription);

    // False when the bytes are no description document (wrong root,
    // unparsable); elements lacking a required attribute or carrying a
    // number that is none are left out, logged.
    static bool parseArchiveDescription(const char* bytes, size_t length, ArchiveDescription& description);
    // The installed version a ".ver" file names; false when it is no
    // "Version" document with a whole "number".
    static bool parseVersionFile(const char* bytes, size_t length, int& number);

    // Whether the path, normalised, lies strictly inside base (both absolute).
    static bool isInsideFolder(const std::string& path, const std::string& base);

private:
    static void _xmlFileRead(void* data);
    static void _handleSounds(const Group& group);
    static void _handleTextures(const Group& group);
    static void _handleAtlases(const Group& group);
    static void _handleStreamedTracks(const Group& group);
    static void _handleSQLFile(const Group& group,
                               std::map<int, std::shared_ptr<DatabaseManager::ScriptGrowth>>& growth);
    static void _handleDeletion(const Deletion& deletion);
    static void _fileReadCallback(void* data);
    static void _sqlScriptRead(void* data);
    static void _sqlScriptFailed(void* data);
    static void _deleteFile(const std::string& path);
};

} // namespace Torvane
