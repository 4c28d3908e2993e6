/*
 * Carries out the instructions that come with an unpacked content archive. The description is read
 * through the FileManager, and the read callback parses it into groups of files to refresh and a
 * list of deletions, then works through the groups first and the deletions after them. Scripts and
 * deletions tied to a version finish in callbacks of their own. The handlers share
 * mUserStoreBasePath, which LoadArchiveDescription sets before it asks for the read.
 */
#include "IO/ZipUtilities.h"

#include "Database/DatabaseManager.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
#include "IO/XML/XML.h"
#include "Sound/SoundManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "Utilities/StringHelper.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <map>
#include <filesystem>
#include <memory>
#include <system_error>

namespace Torvane {

// Static because the callbacks are plain functions with no object to carry it; each load replaces
// it. Paths are appended without a separator, so either the base must end with a slash or the path
// must begin with one.
std::string ZipUtilities::mUserStoreBasePath;

namespace {

const char* const kChannel = "Torvane";
// These keys name the values that travel as user data from a read request to its callback, so both
// ends must use the same ones.
const char* const kDeleteFileKey = "delete_file";
const char* const kFilePathKey = "file_path";
const char* const kVersionKey = "version";

// A whole decimal number in the int range, spaces around it allowed.
bool parseInteger(const std::string& text, int& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long parsed = std::strtol(start, &end, 10);
    // Where long has 64 bits, 3000000000 parses without ERANGE, so the int limits are tested as
    // well.
    if (end == start || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        ++end;
    // Stopping short of the string's size rejects trailing text such as "12px", and also a null
    // character inside the string, where strtol stops early.
    if (end != start + text.size())
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// The first element of that name below root, nearest level first.
xmlNode* findBreadthFirst(xmlNode* root, const char* name)
{
    // Nodes wait here in the order they were found, so one level is finished before the next
    // begins. The root itself is not compared with the name.
    std::deque<xmlNode*> queue;
    queue.push_back(root);
    while (!queue.empty()) {
        xmlNode* node = queue.front();
        queue.pop_front();
        for (xmlNode* child = node->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            // A child is compared when it is found, not when it leaves the queue, so a match on
            // the second level returns before a third-level node is looked at.
            if (XML::isElement(child, name))
                return child;
            queue.push_back(child);
        }
    }
    return nullptr;
}

std::string elementName(const xmlNode* node)
{
    return node->name ? reinterpret_cast<const char*>(node->name) : "";
}

// An optional whole-number attribute; false when present but no number.
bool optionalInteger(xmlNode* node, const char* attribute, bool& present, int& value)
{
    std::string text;
    // The flag and the return value answer different questions: a missing attribute gives present
    // false and returns true, "3" gives true and true, "abc" gives true and false. In the first
    // and last case value is left alone.
    present = XML::readAttribute(node, attribute, text);
    if (!present)
        return true;
    if (parseInteger(text, value))
        return true;
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ZipUtilities: %s of a %s element is no number [%s]; skipped\n",
                   attribute, elementName(node).c_str(), text.c_str());
    return false;
}

// Ties the name of a group element to the name of the entries inside it and to the kind that
// selects the handler. A new group needs a row in kGroups and a case in _xmlFileRead.
struct GroupName {
    const char* group;
    const char* element;
    ZipUtilities::GroupKind kind;
};

const GroupName kGroups[] = {
    {"Sounds", "Sound", ZipUtilities::GK_SOUNDS},
    {"Textures", "Texture", ZipUtilities::GK_TEXTURES},
    {"Atlases", "Atlas", ZipUtilities::GK_ATLASES},
    {"StreamedTracks", "Track", ZipUtilities::GK_TRACKS},
    {"SQLScripts", "Script", ZipUtilities::GK_SCRIPTS},
};

ZipUtilities::Group readGroup(xmlNode* groupNode, const GroupName& names)
{
    ZipUtilities::Group group;
    group.kind = names.kind;
    for (xmlNode* node = groupNode->children; node; node = node->next) {
        if (!XML::isElement(node, names.element))
            continue;
        ZipUtilities::Entry entry;
        // The result is judged further down, after the numbers, so a malformed reload is logged
        // even for an entry without a path.
        const bool hasPath = XML::readAttribute(node, "path", entry.path);
        if (!optionalInteger(node, "reload", entry.hasReload, entry.reload))
            continue;
        if (names.kind == ZipUtilities::GK_SCRIPTS) {
            bool hasKey = false;
            // A script can't run without knowing its database, so here the key is required.
            // optionalInteger has to come first in the condition because it sets hasKey.
            if (!optionalInteger(node, "databaseKey", hasKey, entry.databaseKey) || !hasKey || !hasPath)
                continue;
        }
        // Every handler needs the path; the others' attributes are optional.
        if (!hasPath)
            continue;
        group.entries.push_back(entry);
    }
    return group;
}

// Gives the parser a private, terminated copy and leaves the caller's bytes untouched. Five bytes
// take six, the last one null; a length of 0 still yields a valid empty string.
std::unique_ptr<char[]> copyOf(const char* bytes, size_t length)
{
    std::unique_ptr<char[]> copy(new char[length + 1]);
    if (length)
        std::memcpy(copy.get(), bytes, length);
    copy[length] = '\0';
    return copy;
}

} // namespace

// Returns false when there are no bytes or no root element. A document with neither Files nor
// DeleteFiles is valid and gives an empty description, and a malformed entry is dropped without
// spoiling the rest.
bool ZipUtilities::parseArchiveDescription(const char* bytes, size_t length, ArchiveDescription& description)
{
    // Cleared before the first return, so a failed parse leaves nothing from an earlier use.
    description = ArchiveDescription();
    if (!bytes)
        return false;
    const std::unique_ptr<char[]> buffer = copyOf(bytes, length);
    xmlDoc* doc = nullptr;
    xmlNode* root = XML::loadDocMemory(buffer.get(), length, "ArchiveDescription", doc, "archive description");
    if (!root)
        return false;

    // The list may sit at any depth below the root, but a second Files element is not read.
    if (xmlNode* files = findBreadthFirst(root, "Files")) {
        for (xmlNode* child = files->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            for (const GroupName& names : kGroups) {
                if (XML::isElement(child, names.group)) {
                    // Groups keep their document order, which is also the order in which they are
                    // handled. A child with an unknown name matches no row and is passed over.
                    description.groups.push_back(readGroup(child, names));
                    break;
                }
            }
        }
    }
    if (xmlNode* deletions = findBreadthFirst(root, "DeleteFiles")) {
        for (xmlNode* node = deletions->children; node; node = node->next) {
            if (!XML::isElement(node, "DeleteFile"))
                continue;
            Deletion deletion;
            std::string ignored;
            if (!XML::readAttribute(node, "path", deletion.path))
                continue;
            // Only its presence counts: "false" is relative too.
            deletion.relative = XML::readAttribute(node, "relative", ignored);
            // A malformed version drops the whole deletion. Treating it as absent would delete the
            // file without comparing versions.
            if (!optionalInteger(node, "version", deletion.hasVersion, deletion.version))
                continue;
            description.deletions.push_back(deletion);
        }
    }
    // The description holds its own strings, so it doesn't depend on the tree after this.
    xmlFreeDoc(doc);
    return true;
}

bool ZipUtilities::parseVersionFile(const char* bytes, size_t length, int& number)
{
    if (!bytes)
        return false;
    const std::unique_ptr<char[]> buffer = copyOf(bytes, length);
    xmlDoc* doc = nullptr;
    xmlNode* root = XML::loadDocMemory(buffer.get(), length, "Version", doc, "version file");
    if (!root)
        return false;
    std::string text;
    // number is written only when the attribute exists and is a whole number, so on failure the
    // caller's value stays.
    const bool parsed = XML::readAttribute(root, "number", text) && parseInteger(text, number);
    xmlFreeDoc(doc);
    return parsed;
}

// Tells whether path lies strictly below base, working on the text alone, so neither has to exist.
// With base "/store", "/store/a/../b.txt" becomes "b.txt" and passes, while "/store/../x" becomes
// "../x" and fails. "/storehouse/x" fails too, which a plain comparison of prefixes would let
// through.
bool ZipUtilities::isInsideFolder(const std::string& path, const std::string& base)
{
    // Both paths must be absolute. A null character is refused because C file functions would stop
    // at it and act on a shorter path than the one checked here.
    if (path.empty() || base.empty() || path[0] != '/' || base[0] != '/' || path.find('\0') != std::string::npos)
        return false;
    const std::filesystem::path target = std::filesystem::path(path).lexically_normal();
    const std::filesystem::path folder = std::filesystem::path(base).lexically_normal();
    const std::filesystem::path relative = target.lexically_relative(folder);
    // A lone "." means that path is the folder itself, which does not count as inside.
    if (relative.empty() || relative == ".")
        return false;
    const std::string first = relative.begin()->string();
    return first != ".." && first != ".";
}

void ZipUtilities::LoadArchiveDescription(const std::string& descriptionPath, const std::string& basePath,
                                          bool deleteDescription)
{
    // Set before the read is requested, because the handlers that run from its callback build
    // their paths with it.
    mUserStoreBasePath = basePath;
    PropertyList userData;
    userData.setValueForKey(kDeleteFileKey, Property(deleteDescription ? 1 : 0));
    // The host hands over the description it found beside the unpacked
    // content (outside the search folders) by its file path; update steps
    // name theirs as content. Both begin with '/': a file at that very path
    // is the host's.
    std::error_code error;
    // Passing error keeps is_regular_file from throwing; a path that can't be examined counts as
    // content and is looked up by name.
    const bool hostPath = !descriptionPath.empty() && descriptionPath[0] == '/' &&
                          !FileManager::getInstancePtr()->getDefaultHandler()->isInsideBaseFolder(descriptionPath) &&
                          std::filesystem::is_regular_file(descriptionPath, error);
    FileManager::getInstancePtr()->readFile(descriptionPath, SharedPtr<Callback>(new Callback(&_xmlFileRead)),
                                            userData,
                                            hostPath ? FileManager::PP_TRUSTED_ABSOLUTE_PATH
                                                     : FileManager::PP_PLATFORM_TAGS_FIRST);
}

void ZipUtilities::_xmlFileRead(void* data)
{
    const auto* result = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    // Without a buffer there is nothing to apply, and the description file is not deleted either.
    if (!result || !result->buffer)
        return;
    ArchiveDescription description;
    const bool valid = parseArchiveDescription(result->buffer, result->length, description);
    // The callback has to release the buffer. userData and fullPath are still needed below.
    delete[] result->buffer;
    if (valid) {
        // One download's scripts share the growth limit of one script.
        std::map<int, std::shared_ptr<DatabaseManager::ScriptGrowth>> growth;
        for (const Group& group : description.groups) {
            switch (group.kind) {
            case GK_SOUNDS:
                _handleSounds(group);
                break;
            case GK_TEXTURES:
                _handleTextures(group);
                break;
            case GK_ATLASES:
                _handleAtlases(group);
                break;
            case GK_TRACKS:
                _handleStreamedTracks(group);
                break;
            case GK_SCRIPTS:
                _handleSQLFile(group, growth);
                break;
            }
        }
        for (const Deletion& deletion : description.deletions)
            _handleDeletion(deletion);
    }
    const Property* deleteFile = result->userData ? result->userData->getValueForKey(kDeleteFileKey) : nullptr;
    // This stands outside the test of valid, so a description that fails to parse is also removed
    // when its deletion was requested.
    if (deleteFile && deleteFile->asInt() != 0)
        FileHelper::deleteFile(result->fullPath);
}

void ZipUtilities::_handleSounds(const Group& group)
{
    // Each listed sound is refreshed; the flag is true only for a reload attribute other than 0,
    // so a missing one counts as no.
    for (const Entry& entry : group.entries)
        SoundManager::getInstancePtr()->refreshSound(entry.path, entry.hasReload && entry.reload != 0, -1);
}

void ZipUtilities::_handleTextures(const Group& group)
{
    for (const Entry& entry : group.entries) {
        // A texture without a reload attribute, or with 0, is left alone.
        if (entry.hasReload && entry.reload != 0)
            TextureManager::getManager()->reloadTextureFromDisk(entry.path, SharedPtr<Callback>());
    }
}

// Unlike a texture, an atlas is reloaded unless told not to.
void ZipUtilities::_handleAtlases(const Group& group)
{
    for (const Entry& entry : group.entries) {
        if (entry.hasReload && entry.reload == 0)
            continue;
        TextureManager::getManager()->reloadTextureAtlas(entry.path, SharedPtr<Callback>());
    }
}

void ZipUtilities::_handleStreamedTracks(const Group& group)
{
    // Tracks are passed by full path with the base folder in front, whereas sounds go by their
    // path as written. The reload attribute plays no part here.
    for (const Entry& entry : group.entries)
        SoundManager::getInstancePtr()->refreshStreamedTrack(mUserStoreBasePath + entry.path, -1);
}

void ZipUtilities::_handleSQLFile(const Group& group,
                                  std::map<int, std::shared_ptr<DatabaseManager::ScriptGrowth>>& growth)
{
    for (const Entry& entry : group.entries) {
        // Checked up front so that the log names the script and the key; the scripts after a
        // refused one still get their turn.
        if (!DatabaseManager::getDatabase(entry.databaseKey)) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                           "ZipUtilities: script %s refused: no database is open under key %d\n", entry.path.c_str(),
                           entry.databaseKey);
            continue;
        }
        // A safe content name resolves only inside the file manager's folders.
        if (!FileManager::FH_StandardFileSystem::isSafeContentName(entry.path)) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                           "ZipUtilities: script %s refused: it leaves the content folders\n", entry.path.c_str());
            continue;
        }
        // The error callback only reports: it sets no flag, so the first
        // failure still ends the script and keeps its file.
        std::shared_ptr<DatabaseManager::ScriptGrowth>& set = growth[entry.databaseKey];
        if (!set)
            set = std::make_shared<DatabaseManager::ScriptGrowth>();
        DatabaseManager::runSQL(entry.databaseKey, entry.path, SharedPtr<Callback>(new Callback(&_sqlScriptRead)),
                                SharedPtr<Callback>(new Callback(&_sqlScriptFailed)), set);
    }
}

void ZipUtilities::_handleDeletion(const Deletion& deletion)
{
    const std::string path = deletion.relative ? mUserStoreBasePath + deletion.path : deletion.path;
    // Tested after the base is joined on, so it covers relative paths that climb out with ".." as
    // well as absolute ones.
    if (!isInsideFolder(path, mUserStoreBasePath)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ZipUtilities: deletion of %s refused: outside %s\n",
                       path.c_str(), mUserStoreBasePath.c_str());
        return;
    }
    // Without a version there is nothing to compare, so the file goes at once.
    if (!deletion.hasVersion) {
        _deleteFile(path);
        return;
    }
    PropertyList userData;
    userData.setValueForKey(kFilePathKey, Property(path));
    // The number travels as text, and _fileReadCallback turns it back with parseInteger.
    userData.setValueForKey(kVersionKey, Property(std::to_string(deletion.version)));
    userData.setValueForKey(kDeleteFileKey, Property(1));
    // Checked to lie inside the archive's folder above: read as it stands.
    FileManager::getInstancePtr()->readFile(StringHelper::changeExtension(path, ".ver"),
                                            SharedPtr<Callback>(new Callback(&_fileReadCallback)), userData,
                                            FileManager::PP_TRUSTED_ABSOLUTE_PATH);
}

// Decides a deletion tied to a version. The file goes when the installed number is lower than the
// wanted one: installed 2 and wanted 3 deletes, installed 3 and wanted 3 keeps.
void ZipUtilities::_fileReadCallback(void* data)
{
    const auto* result = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    if (!result)
        return;
    const PropertyList* request = result->userData;
    const Property* required = request ? request->getValueForKey(kVersionKey) : nullptr;
    int installed = 0;
    int wanted = 0;
    // The default when the versions can't be compared: a missing or unreadable version file counts
    // as out of date, and the file is deleted.
    bool remove = true;
    if (result->buffer && required && parseVersionFile(result->buffer, result->length, installed) &&
        parseInteger(required->asString(), wanted))
        remove = installed < wanted;
    // Released whether or not it was parsed; delete[] accepts null when the read brought nothing.
    delete[] result->buffer;
    const Property* filePath = request ? request->getValueForKey(kFilePathKey) : nullptr;
    // The delete key counts by its presence here, not by its value.
    if (remove && request && request->getValueForKey(kDeleteFileKey) && filePath)
        _deleteFile(filePath->asString());
}

void ZipUtilities::_sqlScriptRead(void* data)
{
    const auto* completed = static_cast<DatabaseManager::SQLScriptCompletedParameters*>(data);
    if (!completed)
        return;
    // One failed statement is enough to keep the script's file on disk.
    if (completed->failedStatements != 0) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ZipUtilities: script %s failed; its file is kept\n",
                       completed->scriptPath.c_str());
        return;
    }
    // With no resolved path there is no file to remove.
    if (!completed->fullPath.empty())
        FileHelper::deleteFile(completed->fullPath);
}

void ZipUtilities::_sqlScriptFailed(void* data)
{
    const auto* error = static_cast<DatabaseManager::SQLScriptErrorParameters*>(data);
    if (error)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ZipUtilities: script statement failed (%s) [%s]\n",
                       error->errorMessage.c_str(), error->statement.c_str());
}

void ZipUtilities::_deleteFile(const std::string& path)
{
    // A failure is logged and goes no further, so later deletions still run.
    if (!FileHelper::deleteFile(path))
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Delete failed for file at path: %s", path.c_str());
}

} // namespace Torvane
