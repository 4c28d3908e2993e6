/*
 * Carries out the editor's button commands on the selection, the object records and the world.
 * Commands that change an object keep its record in step with the live object, and several end by
 * clearing the selection. Screen changes are queued with the ScreenManager and then committed:
 * test play and the object editor are pushed on top of this screen, while reloading and leaving
 * pop every screen first. For those two, whatever must survive travels in a property list that the
 * next screen reads.
 */
#include "Editor/Screen_Editor.h"

#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/InteractiveObject.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>

namespace Rururuvo {

namespace {

using Torvane::Logger;

const char* const kChannel = "Editor";

// The same widget ids as the EW_ values in Screen_Editor.cpp, limited to the buttons this code
// shows, hides or redraws. A changed id has to change in both places.
enum CommandButton {
    CB_TRACK = 12,
    CB_COPY = 13,
    CB_SNAP = 14,
    CB_GROUP = 15,
    CB_PLATINUM_VIEW = 17,
    CB_EDIT = 18,
    CB_PLATINUM_TYPE = 19,
};

// View 0 takes the default branch and shows the picture for both kinds.
const char* platinumViewImage(int view)
{
    switch (view) {
    case 1:
        return "/Textures/editor_ducksnormal.png";
    case 2:
        return "/Textures/editor_ducksplatinum.png";
    default:
        return "/Textures/editor_ducksboth.png";
    }
}

const char* platinumTypeImage(int type)
{
    switch (type) {
    case InteractiveObject::PT_NORMAL:
        return "/Textures/editor_ptypenormal.png";
    case InteractiveObject::PT_PLATINUM:
        return "/Textures/editor_ptypeplatinum.png";
    default:
        return "/Textures/editor_ptypeboth.png";
    }
}

// One commit covers the pops and the push together. The keys come from the caller's local list,
// not from a member of a screen being popped.
void pushAfterPoppingAll(unsigned int screen, const Torvane::PropertyList& keys)
{
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(screen, keys);
    Torvane::ScreenManager::commitScreenChanges();
}

} // namespace

// Writes the form loadPropertyList reads: two folders become Folder0, Folder1 and a FolderSize of
// 2. FolderSize is written even for an empty list.
Torvane::PropertyList Screen_Editor::_folderKeys() const
{
    Torvane::PropertyList keys;
    for (size_t i = 0; i < mFolders.size(); ++i)
        keys.setValueForKey("Folder" + Torvane::StringHelper::uIntToStr(static_cast<unsigned int>(i)),
                            Torvane::Property(mFolders[i]));
    keys.setValueForKey("FolderSize", Torvane::Property(static_cast<int>(mFolders.size())));
    return keys;
}

void Screen_Editor::_setButtonImage(int id, const std::string& texture)
{
    auto* button = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(id));
    if (!button)
        return;
    Torvane::SharedPtr<Torvane::Texture> image = Torvane::TextureManager::getManager()->getTexture(
        texture, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PlatformPolicy(0), false);
    // Both states get the same picture, so pressing the button does not bring back an older one.
    // _applyTile comes after the textures are in place.
    button->mNormalTexture = image;
    button->mHighlightTexture = image;
    button->_applyTile();
}

// Visibility follows the selection count: track needs exactly two objects, edit exactly one, group
// at least two, copy and platinum type at least one. With nothing selected the platinum choice
// keeps its last value, as its button is hidden.
void Screen_Editor::_showCommandButtons()
{
    const size_t selected = mSelection.size();
    _showWidget(CB_TRACK, selected == 2);
    _showWidget(CB_COPY, selected >= 1);
    _showWidget(CB_GROUP, selected >= 2);
    _showWidget(CB_EDIT, selected == 1);
    _showWidget(CB_PLATINUM_TYPE, selected >= 1);
    if (selected == 0)
        return;
    // The type is tested as bit flags and gathered over the whole selection. One normal and one
    // platinum object set both flags, which gives PT_BOTH, the same as a selection where neither
    // flag is set.
    bool normal = false;
    bool platinum = false;
    for (const auto& entry : mSelection) {
        normal = normal || (entry.first->mPlatinumType & InteractiveObject::PT_NORMAL) != 0;
        platinum = platinum || (entry.first->mPlatinumType & InteractiveObject::PT_PLATINUM) != 0;
    }
    mPlatinumTypeChoice = normal && !platinum   ? InteractiveObject::PT_NORMAL
                          : platinum && !normal ? InteractiveObject::PT_PLATINUM
                                                : InteractiveObject::PT_BOTH;
    _setButtonImage(CB_PLATINUM_TYPE, platinumTypeImage(mPlatinumTypeChoice));
}

// Plays the level as it stands by saving it to a temporary file and handing that over as MetaFile,
// while Level still names the opened level. The editor's own level file is not the target of this
// save. The play screen is pushed without popping, so the editor stays beneath it.
void Screen_Editor::_testPlay()
{
    const std::string path = GameSettings::UserStoreBasePath + "/metaTemp.xml";
    bool editorDataWritten = false;
    // A stale file would play some earlier state of the level as if it were this one.
    if (!saveLevel(path, editorDataWritten)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: not written, test play not started\n", path.c_str());
        return;
    }
    Torvane::PropertyList keys;
    keys.setValueForKey("Level", Torvane::Property(mLevel));
    keys.setValueForKey("CameraSize", Torvane::Property(Torvane::Vector2(64.0f, 96.0f)));
    keys.setValueForKey("CameraPos", Torvane::Property(Torvane::Vector2(0.0f, 0.0f)));
    keys.setValueForKey("PackName", Torvane::Property(std::string()));
    keys.setValueForKey("Name", Torvane::Property("WIP"));
    keys.setValueForKey("CameFromEditor", Torvane::Property(1));
    keys.setValueForKey("MetaFile", Torvane::Property(path));
    // Only platinum view 2 starts a platinum run; views 0 and 1 start a normal one.
    keys.setValueForKey("PlatinumRun", Torvane::Property(mPlatinumView == 2 ? 1 : 0));
    Torvane::ScreenManager::pushScreen(ST_WaterTest, keys);
    Torvane::ScreenManager::commitScreenChanges();
    selectObject(nullptr, true);
}

// Takes only objects that _isShown accepts, so hidden ones and those filtered out by the platinum
// view stay unselected. The label is updated once, after the loop.
void Screen_Editor::_selectAll()
{
    _clearSelection();
    for (const ObjectData& entry : mObjects)
        if (_isShown(entry))
            _setSelected(entry.object, SelectedObjData{Torvane::Vector2(0.0f, 0.0f), Torvane::Vector2(0.0f, 0.0f),
                                                       entry.object->getWorldAngle()});
    _updateObjectLabel();
}

void Screen_Editor::_removeSelected()
{
    // Works on a copy, so the loop is unaffected by whatever removeObject takes out of
    // mSelectionOrder.
    const std::vector<InteractiveObject*> selected = mSelectionOrder;
    for (InteractiveObject* object : selected)
        removeObject(object);
    selectObject(nullptr, true);
}

// Moves the one selected object to an end of both the record list and the world's list, which must
// agree on the order. With A, B, C and B selected, front gives A, C, B and backward gives B, A, C.
void Screen_Editor::_reorder(bool toFront)
{
    if (mSelection.size() != 1 || !mWorld)
        return;
    InteractiveObject* object = mSelection.begin()->first;
    // Copied before the erase, which destroys the record in the list.
    const ObjectData entry = _getObjectDataCopy(object);
    auto found = std::find_if(mObjects.begin(), mObjects.end(),
                              [object](const ObjectData& e) { return e.object == object; });
    if (found == mObjects.end())
        return;
    mObjects.erase(found);
    std::vector<InteractiveObject*>& list = mWorld->mObjects;
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
    if (toFront) {
        mObjects.push_back(entry);
        list.push_back(object);
    } else {
        mObjects.insert(mObjects.begin(), entry);
        list.insert(list.begin(), object);
    }
}

// Reopens the level in a fresh editor screen. Nothing is saved here and the keys carry only
// folders, level and camera, so unsaved edits are not handed on. The cached level texture is
// dropped first so that the new screen does not reuse it.
void Screen_Editor::_reload()
{
    Torvane::TextureManager::getManager()->clearTexture(mLevel);
    Torvane::PropertyList keys = _folderKeys();
    keys.setValueForKey("Level", Torvane::Property(mLevel));
    keys.setValueForKey("CameraSize", Torvane::Property(mCameraSize));
    keys.setValueForKey("CameraPos", Torvane::Property(mCameraPos));
    pushAfterPoppingAll(ST_Editor, keys);
}

void Screen_Editor::_toggleSnap()
{
    mSnap = !mSnap;
    _setButtonImage(CB_SNAP, mSnap ? "/Textures/editor_snap_on.png" : "/Textures/editor_snap_off.png");
}

// Acts as a toggle: if any group lies wholly inside the selection, such groups are dissolved and
// no new one is made. With groups {A, B} and {C, D} and A, B, C selected, only {A, B} goes. With A
// and C selected, the result is {B}, {D} and {A, C}.
void Screen_Editor::_group()
{
    bool ungrouped = false;
    // The index advances only past a group that stays, because an erase moves the next group into
    // the freed place.
    for (size_t i = 0; i < mGroups.size();) {
        const std::set<InteractiveObject*>& group = mGroups[i];
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "checking group with [%d] objects\n",
                       static_cast<int>(group.size()));
        const bool fullySelected = std::all_of(group.begin(), group.end(), [this](InteractiveObject* member) {
            return mSelection.count(member) != 0;
        });
        if (!fullySelected) {
            ++i;
            continue;
        }
        // Logged before the erase, since group refers to an element of mGroups and is not valid
        // afterwards.
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "removing group with [%d] objects\n",
                       static_cast<int>(group.size()));
        mGroups.erase(mGroups.begin() + static_cast<std::ptrdiff_t>(i));
        ungrouped = true;
        i = 0;
    }
    if (ungrouped || mSelection.empty())
        return;
    std::set<InteractiveObject*> made;
    for (const auto& selected : mSelection) {
        // An object leaves its old group before joining the new one, so it is not in two at once.
        // Every group still here has a member outside the selection, so this cannot empty one.
        for (auto& group : mGroups)
            if (group.erase(selected.first))
                Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "removing object from group.\n");
        made.insert(selected.first);
    }
    mGroups.push_back(made);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "created new group with [%d] objects\n",
                   static_cast<int>(made.size()));
}

// With nothing selected, every hidden object is shown again. Otherwise the selected ones are
// hidden and then deselected, so that later commands do not act on objects out of sight.
void Screen_Editor::_hideOrShow()
{
    if (mSelection.empty()) {
        for (ObjectData& entry : mObjects)
            entry.visible = true;
        return;
    }
    for (ObjectData& entry : mObjects)
        if (mSelection.count(entry.object))
            entry.visible = false;
    selectObject(nullptr, true);
}

void Screen_Editor::_cyclePlatinumView()
{
    // Steps 0, 1, 2 and back to 0. The value also decides which objects _isShown accepts.
    mPlatinumView = (mPlatinumView + 1) % 3;
    _setButtonImage(CB_PLATINUM_VIEW, platinumViewImage(mPlatinumView));
}

// Steps from both to normal to platinum and back to both. A mixed selection starts from PT_BOTH,
// as set by _showCommandButtons, so the first press makes all of it normal.
void Screen_Editor::_cyclePlatinumType()
{
    mPlatinumTypeChoice = mPlatinumTypeChoice == InteractiveObject::PT_NORMAL ? InteractiveObject::PT_PLATINUM
                          : mPlatinumTypeChoice == InteractiveObject::PT_BOTH ? InteractiveObject::PT_NORMAL
                                                                              : InteractiveObject::PT_BOTH;
    _setButtonImage(CB_PLATINUM_TYPE, platinumTypeImage(mPlatinumTypeChoice));
    const std::string text = InteractiveObject::platinumTypeToStr(mPlatinumTypeChoice);
    for (const auto& selected : mSelection)
        selected.first->mPlatinumType = static_cast<InteractiveObject::PlatinumType>(mPlatinumTypeChoice);
    // The record gets the type as text beside the live object's value, so that the two do not
    // disagree.
    for (ObjectData& entry : mObjects)
        if (mSelection.count(entry.object))
            entry.properties.setValueForKey("PlatinumType", Torvane::Property(text));
}

// Opens the file behind the object selected first, not the placed object itself: the key holds
// only the file name from its record.
void Screen_Editor::_editObject()
{
    if (mSelectionOrder.empty())
        return;
    const ObjectData* entry = _entryOf(mSelectionOrder.front());
    if (!entry)
        return;
    Torvane::PropertyList keys;
    keys.setValueForKey("Object", Torvane::Property(entry->file));
    Torvane::ScreenManager::pushScreen(ST_EditorObjectEditor, keys);
    Torvane::ScreenManager::commitScreenChanges();
}

void Screen_Editor::backKeyPressed()
{
    // A second press while the screen is already leaving is ignored, so the pops and the push are
    // not queued twice.
    if (mLeaving)
        return;
    mLeaving = true;
    Torvane::PropertyList keys = _folderKeys();
    keys.setValueForKey("EditMode", Torvane::Property(1));
    pushAfterPoppingAll(ST_LevelSelect, keys);
}

} // namespace Rururuvo
