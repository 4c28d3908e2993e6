#pragma once

#include "Containers/SharedPtr.h"
#include "Editor/EditorDrawRules.h"
#include "Editor/LevelFileComparison.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/Color.h"
#include "Utilities/PropertyList.h"
#include "World/World.h"

#include <libxml/tree.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Torvane {
class Widget_Canvas;
class Widget_Label;
}

namespace Rururuvo {

class InteractiveObject;
class Spout;
class YSwitch;

// The level editor: one level opened in an editing world, with an editing
// record beside every placed object. The canvas moves the view, selects,
// drags and turns objects; the buttons link, group, hide, add, copy, lay
// track, remove, test-play and save. Every member is reachable so the
// editor's tests and its sibling screens can look at the model.
class Screen_Editor : public VLScreen {
public:
    // The editing record of one placed object.
    struct ObjectData {
        std::string file;
        InteractiveObject* object = nullptr;
        // As the level file gives them, less the links kept below or in the
        // objects themselves.
        Torvane::PropertyList properties;
        Torvane::PropertyList defaultProperties;
        bool visible = true;
        std::vector<World::WorldSpoutConnection> connections;
        std::set<std::string> connectedObjects;
    };

    struct SelectedObjData {
        Torvane::Vector2 offset;
        Torvane::Vector2 startPosition;
        float startAngle = 0.0f;
    };

    // One quad of the link texture, in world units.
    struct LinkQuad {
        EditorDrawRules::LineQuad quad;
        Torvane::Color color;
    };

    Screen_Editor();
    ~Screen_Editor() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float elapsed, bool isTopScreen) override;
    void draw(int layer) override;
    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void accelerometerChanged(float x, float y, float z) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;

    // Opening a level (Screen_EditorLoad.cpp).
    void loadLevel(const std::string& level, const std::string& levelFile);
    void _loadLevelPart2(void* parameters);
    void _gotDefaultProperties(void* parameters);
    void _loadedEditorData(void* parameters);
    // The level file as the handlers find it first, the file a save
    // replaces: whether something is there, and its size and time.
    struct FileStamp {
        bool exists = false;
        // The file could be looked at on disk (a handler may serve from elsewhere).
        bool seen = false;
        bool regular = false;
        std::string path;
        long long size = 0;
        long long modifiedNs = 0;
        bool operator==(const FileStamp& other) const
        {
            return exists == other.exists && seen == other.seen && regular == other.regular && path == other.path &&
                   size == other.size && modifiedNs == other.modifiedNs;
        }
    };
    FileStamp _levelFileStamp() const;
    // Why a level file that is there did not load, or empty when it loaded
    // or is not there yet (a new level).
    std::string _levelFileProblem(const FileStamp& stamp) const;
    // The level file's bytes as the handlers serve it, as the world read
    // it; false when no handler gave it at once.
    bool _levelFileBytes(std::string& bytes) const;
    // What the world dropped or could not read of the level, one line each.
    std::vector<std::string> _levelLosses() const;
    bool isReadOnly() const { return !mLoadError.empty(); }
    InteractiveObject* _getObject(const std::string& name) const;
    ObjectData _getObjectDataCopy(InteractiveObject* object) const;
    // The entry of an object, or null.
    ObjectData* _entryOf(InteractiveObject* object);
    const ObjectData* _entryOf(InteractiveObject* object) const;
    // Visible and shown by the platinum view.
    bool _isShown(const ObjectData& entry) const;

    // Canvas gestures and selection (Screen_EditorGestures.cpp).
    void _handleCanvasEvent(Torvane::Widget_Canvas* canvas, const Torvane::Widget::WidgetActionRet& ret);
    void selectObject(InteractiveObject* object, bool withGroup);
    bool selectObject(Torvane::Vector2 worldPosition, InteractiveObject* after);
    void _selectGroupMembers(InteractiveObject* object);
    void _deselectGroupMembers(InteractiveObject* object);
    void _updateSelectionOriginalValues();
    // Keep mSelection and mSelectionOrder in step.
    void _setSelected(InteractiveObject* object, const SelectedObjData& record);
    void _deselect(InteractiveObject* object);
    void _clearSelection();
    Torvane::Vector2 _snapPosition(const Torvane::Vector2& position, bool cellCorners) const;
    void _updateObjectLabel();
    Torvane::Vector2 _toWorld(const Torvane::Vector2& screenPoint) const;
    void _fingerDown(Torvane::Widget_Canvas* canvas);
    void _drag(Torvane::Widget_Canvas* canvas);
    void _twoFingers(Torvane::Widget_Canvas* canvas);
    // Places an object and brings its world shape up to date.
    static void _moveObject(InteractiveObject* object, const Torvane::Vector2& position);
    static void _turnObject(InteractiveObject* object, float angle);

    // Links and Y-switch ports (Screen_EditorLinks.cpp).
    void _toggleLink();
    void _togglePort();
    void _shiftYSwitchConnection(YSwitch* from, InteractiveObject* to);
    void _shiftYSwitchPort(Spout* from, YSwitch* to);
    void _showHideLinkButton();

    // Commands (Screen_EditorCommands.cpp).
    void _testPlay();
    void _selectAll();
    void _removeSelected();
    void _reorder(bool toFront);
    void _reload();
    void _toggleSnap();
    void _group();
    void _hideOrShow();
    void _cyclePlatinumView();
    void _cyclePlatinumType();
    void _editObject();
    // Which command buttons the selection calls for, and the platinum-type
    // button's choice.
    void _showCommandButtons();
    void _setButtonImage(int id, const std::string& texture);
    // "Folder" keys and "FolderSize" of mFolders.
    Torvane::PropertyList _folderKeys() const;

    // Adding, copying, laying track and removing (Screen_EditorObjects.cpp).
    void addObject(std::string file);
    void _gotDefaultPropertiesNewObject(void* parameters);
    std::string _getOpenObjectName(const std::string& base);
    void _copy();
    void _paste();
    void _layTrack();
    void _pressTrack(ObjectData first);
    void removeObject(InteractiveObject* object);
    // Ends a paste or a track whose next piece did not come.
    void _abandonPlacement(const std::string& file);
    static void _placeObject(InteractiveObject* object, const Torvane::Vector2& position, float angle);

    // Saving (Screen_EditorSave.cpp). Both answer false (logged) when a file
    // could not be written; paths must lie in the user store.
    bool saveLevel(std::string path, bool& editorDataWritten);
    // The level file a save would write now, and what the writer knew of
    // each object it wrote (when asked); keepAngles leaves each object's
    // angle in its entry, as a save does. The caller frees the document.
    xmlDoc* _levelDocument(bool keepAngles, std::vector<LevelFileComparison::WrittenObject>* written);
    // The first thing of the level file as read (original) that a save
    // would change, drop or add; empty when a save writes the same level.
    std::string _changeASaveWouldMake(const std::string& original);
    // The world makes these itself whenever it loads a level; they are
    // never written.
    static bool _madeByTheWorld(const ObjectData& entry);
    // Whether it wrote the file; failed is set when writing went wrong.
    bool saveEditorMetafile(std::string path, bool* failed = nullptr);
    void _save();
    // The user-store file a level is saved to; false (logged) when the
    // level's name cannot give one.
    bool _localLevelPath(std::string& relative) const;

    // Drawing (Screen_EditorDraw.cpp).
    Torvane::Color _getObjectHilightColor(InteractiveObject* object) const;
    // The lines and arrow heads of the selected objects' links.
    std::vector<LinkQuad> _linkQuads();
    void _drawWorldLayer();
    void _drawWidgetLayer();
    // Shows text in the label at the size the layout gives one line of it,
    // the label growing down and across to the button columns as needed.
    void _showInLabel(Torvane::Widget_Label& label, const std::string& text);

    // The widget of that id when the layout has it, shown or hidden.
    void _showWidget(int id, bool visible);

    World* mWorld;
    Torvane::Vector2 mCameraPos;
    Torvane::Vector2 mCameraSize;
    Torvane::SharedPtr<Torvane::Texture> mBackgroundTexture;
    Torvane::SharedPtr<Torvane::Texture> mTargetTexture;
    Torvane::SharedPtr<Torvane::Texture> mLineTexture;
    std::string mLevel;
    int mPlacementMode;
    int mPlatinumView;
    std::vector<Torvane::Vector2> mPendingPositions;
    std::vector<float> mPendingAngles;
    std::vector<std::string> mPendingFiles;
    std::vector<InteractiveObject*> mPasteSources;
    float mTrackAngle;
    int mPendingIndex;
    std::string mTrackKind;
    bool mPendingDone;
    bool mIsTop;
    std::vector<ObjectData> mObjects;
    std::map<InteractiveObject*, SelectedObjData> mSelection;
    // The order objects joined the selection: the label names the first and
    // the link roles let the last of a kind count.
    std::vector<InteractiveObject*> mSelectionOrder;
    bool mRoomSelected;
    float mGestureRotation;
    bool mRotating;
    Torvane::Vector2 mGrabOffset;
    bool mLoaded;
    int mNextObjectNumber;
    InteractiveObject* mFirstYSwitch;
    int mPlatinumTypeChoice;
    std::vector<std::string> mFolders;
    bool mSnap;
    std::vector<std::set<InteractiveObject*>> mGroups;
    std::vector<Torvane::Color> mGroupColors;
    // Set when the level file is there but did not load whole, or changed
    // on disk since: the editor then shows why and never saves over it.
    std::string mLoadError;
    // The level file when it was opened or last saved.
    FileStamp mOpenedStamp;
    // The label's place and size as the layout gives them.
    Torvane::Vector2 mLabelLayoutPosition;
    Torvane::Vector2 mLabelLayoutSize;
};

} // namespace Rururuvo
