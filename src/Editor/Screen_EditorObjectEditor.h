#pragma once

#include "Math/Vector2.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/MessageReceiver.h"

#include <libxml/tree.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Torvane {
class Widget_Canvas;
}

namespace Rururuvo {

class InteractiveObject;

// The object definition editor: one object file loaded as a live object in a
// world view that pans and zooms, whose collision shapes are edited point by
// point. A save writes the file into the user store and asks the host to
// upload it; sprites, default properties and any other element of the file
// are written back as they were read.
class Screen_EditorObjectEditor : public VLScreen, public Torvane::MessageReceiver {
public:
    enum WidgetId {
        EW_CANVAS = 0,
        EW_BACK = 1,
        EW_ADD_SHAPE = 2,
        EW_DELETE_SHAPE = 3,
        EW_NEXT_SHAPE = 4,
        EW_INSERT_POINT = 5,
        EW_DELETE_POINTS = 6,
        EW_PICK_ALL = 7,
        EW_SNAP = 8,
        EW_ROTATION_LOCK = 9,
        EW_SAVE = 10,
    };
    enum GestureMode { GM_NONE = 0, GM_MOVE = 1, GM_TRANSFORM = 2 };

    // The view is this many world units wide when the screen opens.
    static constexpr float VIEW_WIDTH = 12.0f;
    // A tap picks the nearest point of the selected shape closer than this.
    static constexpr float PICK_DISTANCE = 0.5f;

    typedef std::vector<std::pair<std::string, std::string>> Attributes;

    Screen_EditorObjectEditor();
    ~Screen_EditorObjectEditor() override;

    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void enter() override;
    void exit() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;
    bool messageRx(const Torvane::Message& message) override;

    // A tenth-unit grid when snapping is on: halves round away from zero.
    Torvane::Vector2 _snapPosition(const Torvane::Vector2& position) const;
    // With snapping on, an angle (radians) to the nearest multiple of 5 degrees.
    float _snapAngle(float angle) const;
    Torvane::Vector2 _toWorld(const Torvane::Vector2& screenPoint) const;
    // A finger's movement on the screen as a movement in the world.
    Torvane::Vector2 _worldMovement(const Torvane::Vector2& from, const Torvane::Vector2& to) const;

    void _gotObjectFile(void* parameters);
    void _handleCanvasEvent(Torvane::Widget_Canvas* canvas, int kind, const Torvane::Vector2& position);
    void _drag(Torvane::Widget_Canvas* canvas);
    void _tap(const Torvane::Vector2& screenPoint);
    void _twoFingers(Torvane::Widget_Canvas* canvas);
    void _resetGesture();
    // Takes the selected shape's world points and the selected points' mean.
    void _startGesture(int mode);
    // A point of the selected shape placed at a world position.
    void _setPointWorld(unsigned int index, const Torvane::Vector2& world);

    void _addShape();
    void _deleteShape();
    void _nextShape();
    void _insertPoint();
    void _deletePoints();
    void _pickAllOrNone();
    void _toggleSnap();
    void _toggleRotationLock();
    void _saveAndUpload();
    // Writes the object file below the user store under relative; false
    // (logged) when it could not be written.
    bool _save(const std::string& relative);
    void _setButtonImage(int id, const char* texture);

    void _drawWorld();
    void _drawWidgets();

    std::string mObjectPath;
    InteractiveObject* mObject;
    int mSelectedShape;
    std::set<int> mSelectedPoints;
    Torvane::Vector2 mCameraPos;
    Torvane::Vector2 mCameraSize;
    bool mSnap;
    bool mRotationLock;
    int mGestureMode;
    Torvane::Vector2 mPivot;
    Torvane::Vector2 mMoveOffset;
    float mRotationTotal;
    float mScaleTotal;
    std::vector<Torvane::Vector2> mSnapshot;
    std::vector<Attributes> mSpriteRecords;
    // Copies of the file's elements other than its shapes, sprites and
    // default properties (a floater's "UVs", ...), in document order below
    // the root of a document of their own: written back unchanged.
    xmlDoc* mKeptElements;
};

} // namespace Rururuvo
