/*
 * Gives GUI widgets their common base: a drawable node with a base size, an orientation, a font
 * and a bounding box. Changes of position, scale or base size pass through the node first and then
 * recompute the box from the resulting world values. Drawing, updating and finger handling have
 * defaults here that do nothing or give a fixed answer. A widget that belongs to a manager reports
 * its layer and its destruction to it.
 */
#include "Graphics/GUI/Widget.h"

#include "Graphics/Textures/Texture.h"

#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Utilities/StringHelper.h"

#include <cstdio>
#include <utility>

namespace Torvane {

// Keys are matched exactly, case included.
const std::map<std::string, WidgetType> Widget::widgetEnumMap = {
    {"WT_CLASSIC_CONTROLS", WT_CLASSIC_CONTROLS},
    {"WT_PUSH_BUTTON", WT_PUSH_BUTTON},
    {"WT_TIMED_BUTTON", WT_TIMED_BUTTON},
    {"WT_SPINNER", WT_SPINNER},
    {"WT_COLOR_PICKER", WT_COLOR_PICKER},
    {"WT_ICON_LIST", WT_ICON_LIST},
    {"WT_CANVAS", WT_CANVAS},
    {"WT_MANIPULATOR", WT_MANIPULATOR},
    {"WT_TOGGLE", WT_TOGGLE},
    {"WT_SLIDER", WT_SLIDER},
    {"WT_LABEL", WT_LABEL},
    {"WT_PROGRESS_BAR", WT_PROGRESS_BAR},
    {"WT_MOVING_TEXT_BOX", WT_MOVING_TEXT_BOX},
    {"WT_SLIDEWHEEL", WT_SLIDEWHEEL},
    {"WT_SCROLLABLE_SET", WT_SCROLLABLE_SET},
    {"WT_SCROLLABLE_GROUP", WT_SCROLLABLE_GROUP},
    {"WT_GROUP", WT_GROUP},
    {"WT_FINGER_CATCHER", WT_FINGER_CATCHER},
};

// The id becomes the node's name as text, and getWidgetNameAsInt reads it back from there.
Widget::Widget(int id, unsigned int widgetType, Vector2 position, Vector2 size, WidgetOrientation orientation,
               int layer)
    : DrawableNode(StringHelper::intToStr(id), -1), mWidgetType(static_cast<WidgetType>(widgetType)),
      mOrientation(orientation), mVisible(true), mEnabled(true), mBlocksTouches(false), mBaseSize(size), mSnapCentre(0),
      mCustomizable(true), mWidgetManager(nullptr), mFont(nullptr)
{
    // These run in the body because the box needs mBaseSize and mOrientation, which must be
    // initialised by then. The manager is still null, so setLayer leaves its layer count alone.
    setLayer(layer);
    setLocalPosition(position);
    setLocalScale(Vector2(1.0f, 1.0f));
}

Widget::~Widget()
{
    // The manager drops every finger capture of this widget, so later input
    // never reaches the freed object.
    if (mWidgetManager)
        mWidgetManager->_widgetDestroyed(this);
}

void Widget::setLocalPosition(const Vector2& position)
{
    DrawableNode::setLocalPosition(position);
    _updateAABB();
}

void Widget::setLocalScale(const Vector2& scale)
{
    DrawableNode::setLocalScale(scale);
    _updateAABB();
}

void Widget::setLocalAngle(const float& angle)
{
    // The box depends on size, orientation and position alone, so a turn needs no new one.
    DrawableNode::setLocalAngle(angle);
}

void Widget::applyPositionOffset(const Vector2& offset)
{
    DrawableNode::applyPositionOffset(offset);
    _updateAABB();
}

void Widget::applyScaleOffset(const Vector2& offset)
{
    DrawableNode::applyScaleOffset(offset);
}

void Widget::applyAngleOffset(const float& offset)
{
    DrawableNode::applyAngleOffset(offset);
}

void Widget::setLayer(int layer)
{
    DrawableNode::setLayer(layer);
    // The manager's count stays above the highest layer in use: layer 4 with a count of 3 raises
    // it to 5. Moving to a lower layer does not reduce it.
    if (mWidgetManager && mWidgetManager->mLayerCount <= layer)
        mWidgetManager->mLayerCount = layer + 1;
}

void Widget::draw(SpriteBatch*) {}

void Widget::setBaseSize(Vector2 size)
{
    mBaseSize = size;
    _updateAABB();
}

void Widget::setRotation(float degrees)
{
    setLocalAngle(degrees * 0.017453292f);
}

void Widget::setEnabled(bool enabled)
{
    mEnabled = enabled;
}

void Widget::reset() {}

void Widget::setFont(const std::string& fontName)
{
    mFontName = fontName;
    reloadFont();
}

void Widget::reloadFont()
{
    // FontManager returns null for a name it does not hold, so mFont may be null afterwards. The
    // name is kept, and a later call finds the font once it has been added.
    mFont = FontManager::getInstancePtr()->getFont(mFontName);
}

bool Widget::update(float, WidgetActionRet&)
{
    return false;
}

bool Widget::acceptNewFingerDown(int, FingerInfo*)
{
    return false;
}

bool Widget::acceptNewFingerEntered(int, FingerInfo*)
{
    return false;
}

bool Widget::releaseFingerMoved(int, FingerInfo*)
{
    return true;
}

bool Widget::releaseFingerStayed(int, FingerInfo*)
{
    return true;
}

void Widget::releaseFingerUp(int, FingerInfo*) {}

bool Widget::releaseFingerLeft(int, FingerInfo*)
{
    return true;
}

void Widget::notifyFingerLost(int, FingerInfo*) {}

// For an unknown name the result is false and type keeps the caller's value.
bool Widget::getWidgetTypeFromString(std::string name, WidgetType& type)
{
    const auto found = widgetEnumMap.find(name);
    if (found == widgetEnumMap.end())
        return false;
    type = found->second;
    return true;
}

// With %i the prefix chooses the base: a name of 010 gives 8 and 0x10 gives 16. A name that does
// not begin with a number gives 0, which looks the same as id 0.
int Widget::getWidgetNameAsInt()
{
    int id = 0;
    // "%i" on purpose: layout ids are read back the way they were always read.
    if (std::sscanf(getName(), "%i", &id) != 1)
        return 0;
    return id;
}

Vector2 Widget::getSize()
{
    return mBaseSize * getWorldScale();
}

void Widget::_updateAABB()
{
    // Landscape widgets lie on their side, so a size of 100 by 40 gives half extents of 20 by 50.
    Vector2 half = getSize() * 0.5f;
    if (mOrientation == WO_LANDSCAPE_DOWN || mOrientation == WO_LANDSCAPE_UP)
        std::swap(half.x, half.y);
    const Vector2 centre = getWorldPosition();
    mAABB = AABB(centre - half, centre + half);
}

float Widget::_orientationDegrees(WidgetOrientation orientation)
{
    switch (orientation) {
    case WO_PORTRAIT_DOWN:
        return 180.0f;
    case WO_LANDSCAPE_DOWN:
        return 270.0f;
    case WO_LANDSCAPE_UP:
        return 90.0f;
    default:
        return 0.0f;
    }
}

// Width and height are differences of the texture's UV corners; a null texture gives a default
// Rect.
Rect Widget::_wholeTexture(const SharedPtr<Texture>& texture)
{
    return texture ? Rect(texture->minUV_, texture->maxUV_ - texture->minUV_) : Rect();
}

float Widget::_getAngle()
{
    // One turn is added or removed at most, which suffices for sums from -360 to 720. A world
    // angle of 200 degrees with WO_LANDSCAPE_DOWN gives 470, brought back to 110 before the return
    // to radians.
    float degrees = getWorldAngle() * 57.295776f + _orientationDegrees(mOrientation);
    if (degrees > 360.0f)
        degrees -= 360.0f;
    else if (degrees < 0.0f)
        degrees += 360.0f;
    return degrees * 0.017453292f;
}

} // namespace Torvane
