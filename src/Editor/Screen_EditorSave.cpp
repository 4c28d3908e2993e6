/*
 * Writes the open level and its object groups below the user store and has the host upload them.
 * _levelDocument turns mObjects and the world into one XML document, which serves both saving and
 * _changeASaveWouldMake, the check that compares the text a save would give with the original.
 * _save leads the way through: it refuses a read-only or outdated level, works out both paths,
 * calls saveLevel, sends the uploads and takes a new file stamp. saveLevel writes the level first
 * and the group file, with the extension .editordata, second.
 */
#include "Editor/Screen_Editor.h"

#include "Editor/EditorFileWriter.h"
#include "Fluids/Grid.h"
#include "Game/GameSettings.h"
#include "Host/HostMessageIds.h"
#include "IO/FileHelper.h"
#include "Interactive/Fan.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "Interactive/YSwitch.h"
#include "Screens/Base/HostMessage.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/LevelCellText.h"

#include <optional>

namespace Rururuvo {

namespace {

using Torvane::Logger;

const char* const kChannel = "Editor";
const float kRadiansToDegrees = 57.295776f;

// The path below the user store, or false (logged) for any other path.
bool storeRelative(const std::string& path, std::string& relative)
{
    // The store itself does not pass, and the slash is checked apart from the prefix. With the
    // store at /user, /user/levels/a.xml gives levels/a.xml, while /users/a.xml begins with the
    // same letters but is turned down. On failure relative keeps its old value.
    const std::string& store = GameSettings::UserStoreBasePath;
    if (store.empty() || path.size() <= store.size() + 1 || path.compare(0, store.size(), store) != 0 ||
        path[store.size()] != '/') {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: not written, the editor writes only below the user store\n",
                       path.c_str());
        return false;
    }
    relative = path.substr(store.size() + 1);
    return true;
}

// Where the level has an object whose place the loader decides: a mystery
// cave snaps to a grid corner, a balloon hangs on its spout. Any other object
// stands where its file puts it, so a location a save would move is a change.
std::optional<Torvane::Vector2> selfPlacedPosition(InteractiveObject* object)
{
    const int type = object->mObjectType;
    const bool placesItself =
        type == InteractiveObject::OT_MYSTERYCAVE ||
        (type == InteractiveObject::OT_WATERBALLOON && static_cast<WaterBalloon*>(object)->mAttachedSpout);
    // An empty result means that the file's own location decides, so the comparison can count a
    // moved location as a change.
    if (!placesItself)
        return std::nullopt;
    return object->getWorldPosition();
}

} // namespace

// Picks out the objects that _levelDocument leaves out of the file. The name is read through
// entry.object, so the caller checks for null first.
bool Screen_Editor::_madeByTheWorld(const ObjectData& entry)
{
    return entry.file.find("pobble_shower_head.hs") != std::string::npos ||
           entry.file.find("shower_head_tolvek.hs") != std::string::npos ||
           std::string(entry.object->getName()) == "TOLVEK_FOOD";
}

// Collects one record for each object to be written, in the order of mObjects. With written given,
// a matching record is added for each of them at the same index. keepAngles separates a real save
// from a comparison, which must leave the entries as they are.
xmlDoc* Screen_Editor::_levelDocument(bool keepAngles, std::vector<LevelFileComparison::WrittenObject>* written)
{
    std::vector<EditorFileWriter::LevelObject> objects;
    for (ObjectData& entry : mObjects) {
        InteractiveObject* object = entry.object;
        if (!object || _madeByTheWorld(entry))
            continue;
        // Worked on as a copy. The live angle, turned from radians into degrees (1.5708 becomes
        // 90), replaces whatever the properties held, since turning an object in the editor
        // changes the object and not its entry.
        Torvane::PropertyList own = entry.properties;
        own.setValueForKey("Angle", Torvane::Property(object->getWorldAngle() * kRadiansToDegrees));
        if (keepAngles)
            entry.properties.setValueForKey("Angle", own["Angle"]);
        EditorFileWriter::ObjectLinks links;
        const int type = object->mObjectType;
        if (type == InteractiveObject::OT_SPOUT || type == InteractiveObject::OT_YSWITCH) {
            FluidConverter* converter = static_cast<Spout*>(object)->mConnectedConverter;
            // Links are written as names, and only for partners that have an entry of their own. A
            // name without an object in the level could not be joined up again on loading.
            if (converter && _entryOf(converter))
                links.converter = converter->getName();
        }
        if (type == InteractiveObject::OT_YSWITCH) {
            const auto* ySwitch = static_cast<YSwitch*>(object);
            links.ySwitch = true;
            links.firstLeftSpout = ySwitch->mFirstLeftSpout;
            links.firstRightSpout = ySwitch->mFirstRightSpout;
        }
        if (type == InteractiveObject::OT_WATERBALLOON) {
            Spout* spout = static_cast<WaterBalloon*>(object)->mAttachedSpout;
            if (spout && _entryOf(spout))
                links.connectedSpout = spout->getName();
        }
        if (type == InteractiveObject::OT_FAN) {
            const auto* fan = static_cast<Fan*>(object);
            // Only a vacuum fan writes its drain. It uses the same link field as a balloon's
            // spout; the two cannot collide, as an object has one type.
            if (fan->mFanType == Fan::FAN_VACUUM && fan->mDrain && _entryOf(fan->mDrain))
                links.connectedSpout = fan->mDrain->getName();
        }
        objects.push_back(EditorFileWriter::LevelObject{
            object->getName(), object->getWorldPosition(),
            EditorFileWriter::objectProperties(own, entry.defaultProperties, entry.connections,
                                               entry.connectedObjects, links)});
        if (written)
            written->push_back(
                LevelFileComparison::WrittenObject{entry.defaultProperties, links.ySwitch, selfPlacedPosition(object)});
    }
    return EditorFileWriter::levelDocument(objects, mWorld->mRoomPosition, mWorld->mLevelProperties,
                                           mWorld->mRegions);
}

// Builds the document without keeping angles, so asking does not alter the entries. Without a
// world the answer is an empty string.
std::string Screen_Editor::_changeASaveWouldMake(const std::string& original)
{
    if (!mWorld)
        return std::string();
    std::vector<LevelFileComparison::WrittenObject> written;
    const std::string saved = EditorFileWriter::documentText(_levelDocument(false, &written));
    const Grid* grid = mWorld->mGrid.get();
    // Lets the comparison read a location given as a grid cell as a world position. Without a
    // grid, or with text that is no cell, it returns false and leaves the position alone.
    const LevelFileComparison comparison(written, mWorld->mRoomPosition,
                                         [grid](const std::string& text, Torvane::Vector2& position) {
                                             GridCell cell;
                                             if (!grid || !parseLevelCell(text, cell))
                                                 return false;
                                             position = grid->getCellPos(cell);
                                             return true;
                                         });
    return comparison.firstDifference(original, saved);
}

// True means the level is on disk and the group file did not fail. editorDataWritten answers a
// different question: it stays false when there were no groups to write, which is no failure.
bool Screen_Editor::saveLevel(std::string path, bool& editorDataWritten)
{
    // Set before the first return, so that the caller never reads a stale value.
    editorDataWritten = false;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "saveLevel saving to: %s\n", path.c_str());
    std::string relative;
    if (!mWorld || !storeRelative(path, relative))
        return false;
    if (!EditorFileWriter::saveDocument(_levelDocument(true, nullptr), GameSettings::UserStoreBasePath, relative))
        return false;
    bool failed = false;
    editorDataWritten =
        saveEditorMetafile(Torvane::StringHelper::changeExtension(path, ".editordata"), &failed);
    return !failed;
}

// Returns whether a file was written, while failed, which may be null, tells a write that went
// wrong from one that was not needed. A level without groups and without an older file gives false
// for both.
bool Screen_Editor::saveEditorMetafile(std::string path, bool* failed)
{
    if (failed)
        *failed = false;
    // An older file would hand its groups to the level again on the next
    // opening: it is emptied rather than left.
    if (mGroups.empty() && !Torvane::FileHelper::isRegularFile(path))
        return false;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "saveEditorMetafile saving to: %s\n", path.c_str());
    std::string relative;
    bool written = storeRelative(path, relative);
    if (written) {
        // Members in the level's order, so that saving again gives the same bytes.
        std::vector<std::vector<std::string>> groups;
        for (const auto& group : mGroups) {
            std::vector<std::string> names;
            for (const ObjectData& entry : mObjects)
                if (entry.object && group.count(entry.object))
                    names.push_back(entry.object->getName());
            groups.push_back(names);
        }
        written = EditorFileWriter::saveDocument(EditorFileWriter::editorDataDocument(groups),
                                                 GameSettings::UserStoreBasePath, relative);
    }
    if (failed)
        *failed = !written;
    return written;
}

// Gives the level's path below the store with the extension .xml, or false when mLevel yields no
// content name. The first character is cut off because _save puts its own slash between store and
// path: /Levels/a.xml becomes Levels/a.xml.
bool Screen_Editor::_localLevelPath(std::string& relative) const
{
    std::string name;
    if (!EditorFileWriter::contentName(mLevel, {GameSettings::ContentBasePath, GameSettings::UserStoreBasePath},
                                       name))
        return false;
    relative = Torvane::StringHelper::changeExtension(name, ".xml").substr(1);
    return true;
}

void Screen_Editor::_save()
{
    // Saving what the editor holds would replace the developer's file with
    // an empty level.
    if (isReadOnly()) {
        Logger::printf(kChannel, Logger::SEVERITY_WARN, "%s: not saved, the level file did not load whole (%s)\n",
                       mLevel.c_str(), mLoadError.c_str());
        return;
    }
    // Someone else's edit since the opening would be lost under this one.
    if (!(_levelFileStamp() == mOpenedStamp)) {
        mLoadError = "the level file changed on disk since it was opened; reload to edit it";
        Logger::printf(kChannel, Logger::SEVERITY_WARN, "%s: not saved, %s\n", mWorld->mLevelFilePath.c_str(),
                       mLoadError.c_str());
        _updateObjectLabel();
        return;
    }
    std::string relative;
    std::string dest;
    const std::string name = Torvane::StringHelper::removePath(Torvane::StringHelper::changeExtension(mLevel, ".xml"));
    // Both paths are settled before anything is written, so a level without an upload destination
    // leaves the local file alone too.
    if (!_localLevelPath(relative) || !EditorFileWriter::uploadDestination(mFolders, name, dest))
        return;
    const std::string local = GameSettings::UserStoreBasePath + "/" + relative;
    bool written = false;
    if (!saveLevel(local, written)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: level not saved, nothing uploaded\n", local.c_str());
        return;
    }
    Torvane::PropertyList upload;
    // The host is given the path of the saved file and not its content, so saveLevel has to be
    // finished before this message goes out.
    upload.setValueForKey("src", Torvane::Property(local));
    upload.setValueForKey("dest", Torvane::Property(dest));
    sendToHost(MID_UploadDropboxFile, upload);
    // Sent only if a group file was written just now. That includes one that was emptied, so the
    // uploaded copy loses its old groups as well. The list is reused with both keys overwritten.
    if (written) {
        upload.setValueForKey("src", Torvane::Property(Torvane::StringHelper::changeExtension(local, ".editordata")));
        upload.setValueForKey("dest", Torvane::Property(Torvane::StringHelper::changeExtension(dest, ".editordata")));
        sendToHost(MID_UploadDropboxFile, upload);
    }
    // The host copies uploads inside the send: the file found now is this save.
    mOpenedStamp = _levelFileStamp();
}

} // namespace Rururuvo
