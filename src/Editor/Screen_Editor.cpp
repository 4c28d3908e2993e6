/*
 * Opens the level editor, keeps its per-frame state and turns widget events into editor commands.
 * The order of calls matters: loadPropertyList reads the keys and starts loading the level, then
 * enter derives the view width from the camera height read there, and loads the textures and the
 * widget layout. From then on handleEvent routes each widget id to one command, while update
 * closes a finished paste or track and drives the widgets. The commands share the selection, the
 * object records and the world through the screen's members.
 */
#include "Editor/Screen_Editor.h"

#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Utilities/Callback.h"
#include "Utilities/StringHelper.h"
#include "Widgets/SiblingButtons.h"

#include <vector>

namespace Rururuvo {

namespace {

const char* const kLayout = "/Data/SN_Editor.xml";

// These ids must match the widget ids in the layout, because both getWidget and handleEvent go by
// them. enter walks EW_BACK to EW_PORT as one range, in which 4 has no name here.
enum EditorWidget {
    EW_CANVAS = 0,
    EW_BACK = 1,
    EW_PLAY = 2,
    EW_SELECT_ALL = 3,
    EW_ADD = 5,
    EW_REMOVE = 6,
    EW_SAVE = 7,
    EW_FRONT = 8,
    EW_BACKWARD = 9,
    EW_RELOAD = 10,
    EW_LINK = 11,
    EW_TRACK = 12,
    EW_COPY = 13,
    EW_SNAP = 14,
    EW_GROUP = 15,
    EW_HIDE = 16,
    EW_PLATINUM_VIEW = 17,
    EW_EDIT = 18,
    EW_PLATINUM_TYPE = 19,
    EW_PORT = 20,
    EW_LABEL = 1000,
};

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PlatformPolicy(0), false);
}

} // namespace

// The camera size stays zero until loadPropertyList fills it in, and the world stays null until a
// level is loaded, so code that can run earlier has to test mWorld.
Screen_Editor::Screen_Editor()
    : VLScreen(ST_Editor), mWorld(nullptr), mCameraPos(0.0f, 0.0f), mCameraSize(0.0f, 0.0f), mPlacementMode(0),
      mPlatinumView(0), mTrackAngle(0.0f), mPendingIndex(0), mPendingDone(false), mIsTop(true),
      mRoomSelected(false), mGestureRotation(0.0f), mRotating(false), mGrabOffset(0.0f, 0.0f), mLoaded(false),
      mNextObjectNumber(0), mFirstYSwitch(nullptr), mPlatinumTypeChoice(InteractiveObject::PT_BOTH), mSnap(false),
      mGroupColors{Torvane::Color::Cyan, Torvane::Color::Magenta, Torvane::Color(188, 69, 238, 255),
                   Torvane::Color(225, 155, 64, 255)}
{
    // Two-finger gestures must reach the canvas.
    mWidgetMgr->mMultiTouch = true;
}

// The screen owns the world. The object pointers in the records, the selection and the groups are
// not deleted here.
Screen_Editor::~Screen_Editor()
{
    delete mWorld;
}

void Screen_Editor::loadPropertyList(const Torvane::PropertyList& properties)
{
    if (const Torvane::Property* folderSize = properties.getValueForKey("FolderSize")) {
        const int count = folderSize->asInt();
        for (int i = 0; i < count; ++i) {
            // Keys count from zero: a FolderSize of 2 reads Folder0 and Folder1. A missing key
            // still adds an empty string, so the later folders keep their index when _folderKeys
            // writes them out again.
            const Torvane::Property* folder =
                properties.getValueForKey("Folder" + Torvane::StringHelper::uIntToStr(static_cast<unsigned int>(i)));
            mFolders.push_back(folder ? folder->asString() : std::string());
        }
    }
    const Torvane::Property* cameraSize = properties.getValueForKey("CameraSize");
    mCameraSize = cameraSize ? cameraSize->asVector2() : Torvane::Vector2(64.0f, 96.0f);
    const Torvane::Property* cameraPos = properties.getValueForKey("CameraPos");
    mCameraPos = cameraPos ? cameraPos->asVector2() : Torvane::Vector2(0.0f, 0.0f);
    const Torvane::Property* metaFile = properties.getValueForKey("MetaFile");
    const std::string levelFile = metaFile ? metaFile->asString() : std::string();
    const Torvane::Property* level = properties.getValueForKey("Level");
    // Without a Level key the editor opens the test level under the content path. An absent
    // MetaFile reaches loadLevel as an empty string.
    mLevel = level ? level->asString() : GameSettings::ContentBasePath + "/Levels/test.png";
    loadLevel(mLevel, levelFile);
}

void Screen_Editor::enter()
{
    const Torvane::Vector2 screen = Torvane::ScreenCoord::sScreenSize;
    mCameraPos = Torvane::Vector2(0.0f, 0.0f);
    // The height is kept and the width follows the screen's shape, so world units are not
    // stretched. With a height of 96, a 768 by 1024 screen gives 0.75 * 96 = 72 units across.
    mCameraSize.x = screen.x / screen.y * mCameraSize.y;
    mBackgroundTexture = texture("/Textures/bg_tile.jpg");
    mTargetTexture = texture("/Textures/editor_target.png");
    mLineTexture = texture("/Textures/editor_line.png");
    Torvane::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr,
                                          Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback([](void*) {})));
    // The command buttons down both edges read as one set: a short word
    // shows no larger than a long one.
    std::vector<Torvane::Widget_PushButton*> commands;
    for (int id = EW_BACK; id <= EW_PORT; ++id)
        commands.push_back(dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(id)));
    SiblingButtons::shareTextScale(commands);
    if (Torvane::Widget* label = mWidgetMgr->getWidget(EW_LABEL)) {
        // Remembered before _updateObjectLabel below, since showing text can grow the label and
        // the layout's own values would then be lost.
        mLabelLayoutPosition = label->getLocalPosition();
        mLabelLayoutSize = label->mBaseSize;
    }
    _showHideLinkButton();
    _showCommandButtons();
    _updateObjectLabel();
}

void Screen_Editor::exit() {}

void Screen_Editor::beingStacked()
{
    VLScreen::beingStacked();
    mIsTop = false;
}

void Screen_Editor::regainedTop()
{
    mIsTop = true;
}

void Screen_Editor::update(float elapsed, bool isTopScreen)
{
    mIsTop = isTopScreen;
    // A paste or a track has placed its last piece.
    if (mPendingDone &&
        static_cast<unsigned int>(mPendingIndex) >= static_cast<unsigned int>(mPendingPositions.size()) - 1u) {
        mPendingDone = false;
        mPlacementMode = 0;
    }
    if (isTopScreen)
        mWidgetMgr->update(elapsed);
}

// Only the sideways tilt gets through: an input of (0.3, 0.5) sets (0.3, -1).
void Screen_Editor::accelerometerChanged(float x, float, float)
{
    // Gravity in the editing world always points down.
    if (mWorld)
        mWorld->setAccelerometer(Torvane::Vector2(x, -1.0f));
}

// Ids without a case, such as the label's, are ignored.
void Screen_Editor::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget)
{
    switch (widgetId) {
    case EW_CANVAS:
        _handleCanvasEvent(dynamic_cast<Torvane::Widget_Canvas*>(widget), ret);
        break;
    case EW_BACK:
        backKeyPressed();
        break;
    case EW_PLAY:
        _testPlay();
        break;
    case EW_SELECT_ALL:
        _selectAll();
        break;
    case EW_ADD:
        Torvane::ScreenManager::pushScreen(ST_EditorObjectSelect);
        Torvane::ScreenManager::commitScreenChanges();
        break;
    case EW_REMOVE:
        _removeSelected();
        break;
    case EW_SAVE:
        _save();
        break;
    case EW_FRONT:
    // Both buttons share one command, and the flag is true only for EW_FRONT.
    case EW_BACKWARD:
        _reorder(widgetId == EW_FRONT);
        break;
    case EW_RELOAD:
        _reload();
        break;
    case EW_LINK:
        _toggleLink();
        break;
    case EW_TRACK:
        _layTrack();
        break;
    case EW_COPY:
        _copy();
        break;
    case EW_SNAP:
        _toggleSnap();
        break;
    case EW_GROUP:
        _group();
        break;
    case EW_HIDE:
        _hideOrShow();
        break;
    case EW_PLATINUM_VIEW:
        _cyclePlatinumView();
        break;
    case EW_EDIT:
        _editObject();
        break;
    case EW_PLATINUM_TYPE:
        _cyclePlatinumType();
        break;
    case EW_PORT:
        _togglePort();
        break;
    default:
        break;
    }
}

// An id the layout does not have is passed over, so callers need not check first.
void Screen_Editor::_showWidget(int id, bool visible)
{
    if (Torvane::Widget* widget = mWidgetMgr->getWidget(id))
        widget->mVisible = visible;
}

} // namespace Rururuvo
