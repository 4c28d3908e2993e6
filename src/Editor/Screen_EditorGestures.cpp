/*
 * Turns touches on the canvas into camera moves, room moves, and moves or turns of the selected
 * objects, and keeps the selection itself. A finger going down records where each selected object
 * stands relative to the touch, and the drags and twists that follow work from those records. With
 * no object selected the same gestures steer the camera or the room. mSelection holds the records
 * and mSelectionOrder the order of picking; both must list the same objects, so they are changed
 * together. Selecting by object ends by bringing buttons and label up to date.
 */
#include "Editor/Screen_Editor.h"

#include "Editor/EditorViewRules.h"
#include "Graphics/GUI/FingerInfo.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Interactive/InteractiveObject.h"
#include "Math/ScreenCoord.h"
#include "Utilities/StringHelper.h"

#include <algorithm>

namespace Rururuvo {

namespace {

const int kLabelWidget = 1000;
// How near a tap must come to the room marker to pick it.
const float kRoomPickDistance = 5.0f;

} // namespace

// Uses the camera as it is now, so the same screen point gives another world point once the camera
// has moved or zoomed.
Torvane::Vector2 Screen_Editor::_toWorld(const Torvane::Vector2& screenPoint) const
{
    return EditorViewRules::screenToWorld(screenPoint, Torvane::ScreenCoord::sScreenSize,
                                          EditorViewRules::View{mCameraPos, mCameraSize});
}

// The shapes are brought up to date after the move, since taps are tested against them and not
// just against the position.
void Screen_Editor::_moveObject(InteractiveObject* object, const Torvane::Vector2& position)
{
    object->setLocalPosition(position);
    object->updateShapes();
}

void Screen_Editor::_turnObject(InteractiveObject* object, float angle)
{
    object->setLocalAngle(angle);
    object->updateShapes();
}

void Screen_Editor::_handleCanvasEvent(Torvane::Widget_Canvas* canvas, const Torvane::Widget::WidgetActionRet& ret)
{
    // A paste or a track placement owns the canvas until it ends.
    if (mPlacementMode != 0 || !canvas || !mWorld)
        return;
    switch (ret.valInt1) {
    case Torvane::Widget_Canvas::CE_DOWN:
        _fingerDown(canvas);
        break;
    case Torvane::Widget_Canvas::CE_RELEASE:
        // Letting go ends a room drag. If a finger is still down, it gets a fresh grab from where
        // it is, so the next drag does not jump by the old offsets.
        mRoomSelected = false;
        _fingerDown(canvas);
        break;
    case Torvane::Widget_Canvas::CE_DRAG:
        _drag(canvas);
        break;
    case Torvane::Widget_Canvas::CE_TAP:
        selectObject(_toWorld(Torvane::Vector2(ret.valFloat1, ret.valFloat2)), nullptr);
        break;
    case Torvane::Widget_Canvas::CE_PINCH:
        _twoFingers(canvas);
        break;
    default:
        break;
    }
}

// Records the grab: each object's distance from the touch, its starting angle and position, and
// the distance from the touch to the middle of the selection.
void Screen_Editor::_fingerDown(Torvane::Widget_Canvas* canvas)
{
    if (!canvas->mFirstFinger)
        return;
    const Torvane::Vector2 touch = _toWorld(canvas->mFirstFinger->curPosition);
    Torvane::Vector2 centre(0.0f, 0.0f);
    for (auto& selected : mSelection) {
        InteractiveObject* object = selected.first;
        const Torvane::Vector2 position = object->getWorldPosition();
        selected.second.offset = position - touch;
        selected.second.startAngle = object->getWorldAngle();
        selected.second.startPosition = position;
        centre += position;
    }
    // An empty selection would divide by zero. Its centre stays at the origin, which does no harm
    // because a drag without a selection does not use the grab offset.
    if (!mSelection.empty())
        centre = centre / static_cast<float>(mSelection.size());
    mGestureRotation = 0.0f;
    mGrabOffset = centre - touch;
}

void Screen_Editor::_drag(Torvane::Widget_Canvas* canvas)
{
    if (!canvas->mFirstFinger)
        return;
    const Torvane::Vector2 current = canvas->mFirstFinger->curPosition;
    const Torvane::Vector2 last = canvas->mFirstFinger->lastPosition;
    if (mSelection.empty()) {
        // The step between the last two finger positions in world units. The room moves with it,
        // while the camera moves against it, so that the world appears to follow the finger.
        const Torvane::Vector2 moved =
            EditorViewRules::dragDelta(current, last, Torvane::ScreenCoord::sScreenSize, mCameraSize);
        if (mRoomSelected)
            mWorld->setRoomPosition(mWorld->mRoomPosition + moved);
        else
            mCameraPos -= moved;
        return;
    }
    const Torvane::Vector2 touch = _toWorld(current);
    if (mRotating) {
        // A twist has just ended: the drag goes on from where it left things.
        mRotating = false;
        // The turned placement becomes the new starting point, and the offsets are taken again
        // because the twist has moved the objects relative to the finger.
        _updateSelectionOriginalValues();
        for (auto& selected : mSelection)
            selected.second.offset = selected.first->getWorldPosition() - touch;
    }
    // The middle of the selection is snapped, not each object, so the arrangement survives. With
    // the middle at 12, an object at 15 and the touch at 10, the grab offset is 2 and the object's
    // offset 5. Dragged to 20, the middle would be at 22; if that snaps to 20, the object goes to
    // 20 - 2 + 5 = 23, still 3 from the middle.
    const Torvane::Vector2 snapped = _snapPosition(touch + mGrabOffset, false);
    // Caves snap to cell corners and other objects to half cells, so a mixed selection may shift
    // slightly within itself.
    const Torvane::Vector2 cornered = _snapPosition(touch + mGrabOffset, true);
    for (auto& selected : mSelection) {
        InteractiveObject* object = selected.first;
        const Torvane::Vector2& anchor =
            object->mObjectType == InteractiveObject::OT_MYSTERYCAVE ? cornered : snapped;
        _moveObject(object, anchor - mGrabOffset + selected.second.offset);
    }
}

// Without a selection two fingers move and zoom the camera; with one they turn the selected
// objects.
void Screen_Editor::_twoFingers(Torvane::Widget_Canvas* canvas)
{
    if (!canvas->mFirstFinger || !canvas->mSecondFinger)
        return;
    const Torvane::FingerInfo& first = *canvas->mFirstFinger;
    const Torvane::FingerInfo& second = *canvas->mSecondFinger;
    if (mSelection.empty()) {
        const EditorViewRules::View view =
            EditorViewRules::pinch(EditorViewRules::View{mCameraPos, mCameraSize}, first.lastPosition,
                                   first.curPosition, second.lastPosition, second.curPosition,
                                   Torvane::ScreenCoord::sScreenSize);
        mCameraPos = view.position;
        mCameraSize = view.size;
        return;
    }
    // The start values are fixed once per twist. Later steps turn from them by the whole rotation
    // so far, so errors do not add up.
    if (!mRotating) {
        mRotating = true;
        _updateSelectionOriginalValues();
    }
    // The sum is kept unrounded. Were each small step rounded to a snap angle instead, a slow
    // twist would never get anywhere.
    mGestureRotation += EditorViewRules::twistStep(second.lastPosition - first.lastPosition,
                                                   second.curPosition - first.curPosition);
    const float rotation = mSnap ? EditorViewRules::roundToSnapAngle(mGestureRotation) : mGestureRotation;
    // A single object has its final angle rounded, so one that stood between two snap angles ends
    // on one. Several objects share one rounded rotation below and so keep their angles to each
    // other.
    if (mSelection.size() == 1) {
        auto& selected = *mSelection.begin();
        float angle = selected.second.startAngle + mGestureRotation;
        if (mSnap)
            angle = EditorViewRules::roundToSnapAngle(angle);
        _turnObject(selected.first, angle);
        return;
    }
    // The pivot comes from the starting positions. Taken from the current ones, it could drift
    // while the objects move.
    Torvane::Vector2 centre(0.0f, 0.0f);
    for (const auto& selected : mSelection)
        centre += selected.second.startPosition;
    centre = centre / static_cast<float>(mSelection.size());
    for (auto& selected : mSelection) {
        _turnObject(selected.first, selected.second.startAngle + rotation);
        _moveObject(selected.first, EditorViewRules::rotateAbout(selected.second.startPosition, centre, rotation));
    }
}

// Returns the position unchanged when snapping is off or there is no grid.
Torvane::Vector2 Screen_Editor::_snapPosition(const Torvane::Vector2& position, bool cellCorners) const
{
    if (!mSnap || !mWorld || !mWorld->mGrid)
        return position;
    const Grid& grid = *mWorld->mGrid;
    if (!cellCorners)
        return EditorViewRules::snapToHalfCells(position, grid.absCellSize.x);
    // Shifting by half a cell before the lookup and back after it moves the snap points by half a
    // cell. If cells of 10 have their positions at 5, 15 and so on, 12 becomes 17, falls in the
    // cell at 15 and comes back as 10.
    const Torvane::Vector2 half = grid.cellSize * 0.5f;
    return grid.getCellPos(grid.getCellForPos(position + half)) - half;
}

// Leaves the offsets to the touch alone; a drag that needs them anew sets them itself.
void Screen_Editor::_updateSelectionOriginalValues()
{
    for (auto& selected : mSelection) {
        selected.second.startPosition = selected.first->getWorldPosition();
        selected.second.startAngle = selected.first->getWorldAngle();
    }
}

// Selecting an object again replaces its record but keeps its place in the order, so
// mSelectionOrder never lists it twice.
void Screen_Editor::_setSelected(InteractiveObject* object, const SelectedObjData& record)
{
    if (mSelection.find(object) == mSelection.end())
        mSelectionOrder.push_back(object);
    mSelection[object] = record;
}

void Screen_Editor::_deselect(InteractiveObject* object)
{
    mSelection.erase(object);
    mSelectionOrder.erase(std::remove(mSelectionOrder.begin(), mSelectionOrder.end(), object),
                          mSelectionOrder.end());
}

void Screen_Editor::_clearSelection()
{
    mSelection.clear();
    mSelectionOrder.clear();
}

// Adds the object to the selection; null is what clears it. With its group, an unselected object
// brings the other members along, while an already selected one drops them and stays selected
// itself. The members go in first, so the object comes after them in the order.
void Screen_Editor::selectObject(InteractiveObject* object, bool withGroup)
{
    if (!object) {
        _clearSelection();
    } else {
        // Has to come before the object is added below, since it asks whether the selection is
        // still empty.
        if (mSelection.empty() && object->mObjectType == InteractiveObject::OT_YSWITCH)
            mFirstYSwitch = object;
        if (withGroup) {
            if (mSelection.find(object) == mSelection.end())
                _selectGroupMembers(object);
            else
                _deselectGroupMembers(object);
        }
        const ObjectData* entry = _entryOf(object);
        // Hidden objects are left out, also when they come in as group members. The offset and
        // start position are zero until the next finger down or twist fills them in.
        if (entry && _isShown(*entry))
            _setSelected(object, SelectedObjData{Torvane::Vector2(0.0f, 0.0f), Torvane::Vector2(0.0f, 0.0f),
                                                 object->getWorldAngle()});
    }
    mGestureRotation = 0.0f;
    _showHideLinkButton();
    _showCommandButtons();
    _updateObjectLabel();
}

// Members are selected without their groups, otherwise two members would keep calling for each
// other. An object in several groups brings in the members of each.
void Screen_Editor::_selectGroupMembers(InteractiveObject* object)
{
    for (const auto& group : mGroups) {
        if (group.count(object) == 0)
            continue;
        for (InteractiveObject* member : group)
            if (member != object && mSelection.find(member) == mSelection.end())
                selectObject(member, false);
    }
}

void Screen_Editor::_deselectGroupMembers(InteractiveObject* object)
{
    for (const auto& group : mGroups) {
        if (group.count(object) == 0)
            continue;
        for (InteractiveObject* member : group)
            if (member != object)
                _deselect(member);
    }
}

// Searches from the end of mObjects, where the objects drawn last are, so the uppermost one under
// the point wins. Passing the previous hit as `after` starts below it, which steps through a stack
// of objects.
bool Screen_Editor::selectObject(Torvane::Vector2 worldPosition, InteractiveObject* after)
{
    mRoomSelected = false;
    const int count = static_cast<int>(mObjects.size());
    int start = count - 1;
    if (after) {
        for (int k = 0; k < count; ++k) {
            if (mObjects[static_cast<size_t>(k)].object == after) {
                // An object at index 3 continues at 2, and one at index 0 wraps round to the last.
                // If `after` is not in the list, the search starts at the end as usual.
                start = k > 0 ? k - 1 : count - 1;
                break;
            }
        }
    }
    const auto hitFrom = [&](int from) -> InteractiveObject* {
        for (int k = from; k >= 0; --k) {
            const ObjectData& entry = mObjects[static_cast<size_t>(k)];
            if (!_isShown(entry))
                continue;
            InteractiveObject* object = entry.object;
            // Objects without shapes are hit by their bounding box. For the others a touch on the
            // vacuum shape does not count, so what lies beneath it can still be picked.
            if (object->mShapes.empty()) {
                if (object->mAABB.contains(worldPosition))
                    return object;
                continue;
            }
            int shape = -1;
            if (object->contains(worldPosition, shape) && shape != object->mVacuumShapeIndex)
                return object;
        }
        return nullptr;
    };
    InteractiveObject* hit = hitFrom(start);
    // Wraps round to the top when nothing lies further down, which may find `after` itself again.
    // A first search from the top has already seen the whole list.
    if (!hit && start != count - 1)
        hit = hitFrom(count - 1);
    if (hit) {
        selectObject(hit, true);
        return true;
    }
    // The room marker comes after the objects, so an object on top of it is picked first. Clearing
    // the selection does not touch mRoomSelected.
    if (mWorld && mWorld->mRoomPosition.distance(worldPosition) <= kRoomPickDistance) {
        mRoomSelected = true;
        selectObject(nullptr, false);
        return true;
    }
    selectObject(nullptr, false);
    return false;
}

// The read-only message takes precedence over the selection. Otherwise the label shows the first
// picked object's name with the number selected, or the total, as in "No Selection [12]".
void Screen_Editor::_updateObjectLabel()
{
    auto* label = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(kLabelWidget));
    if (!label)
        return;
    if (isReadOnly()) {
        _showInLabel(*label, "Read-only, not saved: " + mLoadError);
        return;
    }
    if (mSelectionOrder.empty()) {
        _showInLabel(*label, "No Selection [" +
                                 Torvane::StringHelper::uIntToStr(static_cast<unsigned int>(mObjects.size())) + "]");
        return;
    }
    _showInLabel(*label, std::string(mSelectionOrder.front()->getName()) + " [" +
                             Torvane::StringHelper::uIntToStr(static_cast<unsigned int>(mSelectionOrder.size())) +
                             "]");
}

} // namespace Rururuvo
