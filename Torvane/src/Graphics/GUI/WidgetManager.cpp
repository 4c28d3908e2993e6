/*
 * Keeps the widget tree under its root node and draws it. Widgets enter through addWidget, and
 * when one is destroyed _widgetDestroyed clears the pointers to it that fingers, grab offsets and
 * running passes still hold. The tree walks hand out flat snapshots, so code that calls into
 * widgets can loop over a list while the tree changes, provided a PassGuard covers that list.
 * Drawing walks depth first, parents before their children, and leaves out what is hidden or
 * outside the layer range.
 */
#include "Graphics/GUI/WidgetManager.h"

#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Assert.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <deque>

namespace Torvane {

namespace {
const char* const kWhere = "Torvane/src/Graphics/GUI/WidgetManager";
}

// Guards must nest: the destructor pops the last entry, so each one is a local declared after the
// list it registers.
WidgetManager::PassGuard::PassGuard(WidgetManager& manager, std::vector<Widget*>& widgets) : mManager(manager)
{
    mManager.mActivePasses.push_back(&widgets);
}

WidgetManager::PassGuard::~PassGuard()
{
    mManager.mActivePasses.pop_back();
}

WidgetManager::WidgetManager(WidgetManagerEventHandler* handler, const Vector2& screenSize)
    : mEventHandler(handler), mCustomizeMode(false), mCustomizeDragged(false), mScreenSize(screenSize),
      mInputEnabled(true), mMultiTouch(false), mLayerCount(1), mHighestWidgetId(-1), mShowFingers(false)
{
}

WidgetManager::~WidgetManager()
{
    // Fingers go before the widgets, so the destruction notices find no freed finger in the map.
    for (auto& entry : mFingers)
        delete entry.second;
    mFingers.clear();
    mGrabOffsets.clear();
    mFingerTexture.reset();
    // Destroyed here rather than by the scene graph, while this object is
    // still whole for the widgets' destruction notices.
    clearAndDestroyAllWidgets();
}

void WidgetManager::addWidget(Widget* widget, int priority)
{
    TORVANE_ASSERT(kWhere, widget != nullptr);
    widget->mWidgetManager = this;
    // One past the highest layer added so far: a widget on layer 4 makes it at least 5.
    if (mLayerCount <= widget->getLayer())
        mLayerCount = widget->getLayer() + 1;
    getRoot()->addChild(widget);
    // The node's id holds the priority, while the widget's own number lives in its name. Input
    // sorts by the former and getWidget searches by the latter.
    widget->setId(priority);
    mHighestWidgetId = std::max(mHighestWidgetId, widget->getWidgetNameAsInt());
}

void WidgetManager::removeAndDestroyWidget(Widget* widget)
{
    if (widget)
        PCSNode::deleteNodeAndChildrenFromTree(widget);
}

void WidgetManager::clearAndDestroyAllWidgets()
{
    while (getRoot()->getFirstChild())
        PCSNode::deleteNodeAndChildrenFromTree(getRoot()->getFirstChild());
}

// Gives null for an unknown id and also for a node of that name that is not a widget.
Widget* WidgetManager::getWidget(int id)
{
    return dynamic_cast<Widget*>(getNodeByName(StringHelper::intToStr(id)));
}

void WidgetManager::_widgetDestroyed(Widget* widget)
{
    for (auto& entry : mFingers) {
        if (entry.second->capturedWidget == widget)
            entry.second->capturedWidget = nullptr;
    }
    mGrabOffsets.erase(widget);
    // Entries are nulled, not erased, so the positions of a running loop stay valid.
    for (std::vector<Widget*>* pass : mActivePasses)
        std::replace(pass->begin(), pass->end(), widget, static_cast<Widget*>(nullptr));
}

std::vector<Widget*> WidgetManager::_depthFirstWidgets()
{
    std::vector<Widget*> widgets;
    std::vector<PCSNode*> stack;
    if (getRoot()->getFirstChild())
        stack.push_back(getRoot()->getFirstChild());
    while (!stack.empty()) {
        PCSNode* node = stack.back();
        stack.pop_back();
        if (Widget* widget = dynamic_cast<Widget*>(node))
            widgets.push_back(widget);
        // The sibling is pushed first so that the child is popped first. With A holding A1 and
        // followed by B, the order is A, A1, B.
        if (node->getNextSibling())
            stack.push_back(node->getNextSibling());
        if (node->getFirstChild())
            stack.push_back(node->getFirstChild());
    }
    return widgets;
}

std::vector<Widget*> WidgetManager::_breadthFirstWidgets()
{
    std::vector<Widget*> widgets;
    std::deque<PCSNode*> queue;
    for (PCSNode* child = getRoot()->getFirstChild(); child; child = child->getNextSibling())
        queue.push_back(child);
    while (!queue.empty()) {
        PCSNode* node = queue.front();
        queue.pop_front();
        if (Widget* widget = dynamic_cast<Widget*>(node))
            widgets.push_back(widget);
        for (PCSNode* child = node->getFirstChild(); child; child = child->getNextSibling())
            queue.push_back(child);
    }
    return widgets;
}

AABB WidgetManager::getBoundingArea()
{
    AABB area;
    for (Widget* widget : _breadthFirstWidgets()) {
        // The box is refreshed before use, and hidden widgets count as well.
        widget->_updateAABB();
        area.expandToInclude(widget->mAABB);
    }
    return area;
}

void WidgetManager::reloadFonts()
{
    std::vector<Widget*> widgets = _breadthFirstWidgets();
    PassGuard guard(*this, widgets);
    for (Widget* widget : widgets) {
        if (widget)
            widget->reloadFont();
    }
}

void WidgetManager::drawAll(SpriteBatch& batch)
{
    _drawWidgets(batch, false, -1, -1);
    if (!mShowFingers || !mFingerTexture)
        return;
    const float width = ScreenCoord::sScreenSize.x * 0.05f;
    for (auto& entry : mFingers)
        batch.drawQuad(mFingerTexture, entry.second->curPosition, 0.0f, Vector2(width, width), Color::White,
                       VCBM_MODULATE);
}

void WidgetManager::drawLayerRange(SpriteBatch& batch, int firstLayer, int lastLayer)
{
    _drawWidgets(batch, true, firstLayer, lastLayer);
}

// With the filter on, a bound of -1 leaves that end open: 2 and -1 draw layers 2 and up.
void WidgetManager::_drawWidgets(SpriteBatch& batch, bool layerFilter, int firstLayer, int lastLayer)
{
    if (!getRoot()->getFirstChild())
        return;
    const AABB screen(Vector2(0.0f, 0.0f), mScreenSize);
    for (Widget* widget : _depthFirstWidgets()) {
        if (!widget->mVisible)
            continue;
        const int layer = widget->getLayer();
        if (layerFilter && ((firstLayer != -1 && layer < firstLayer) || (lastLayer != -1 && layer > lastLayer)))
            continue;
        // Until the first drag, customizable widgets shake and are drawn without the screen test.
        if (mCustomizeMode && !mCustomizeDragged && widget->mCustomizable) {
            _jiggle(widget);
            widget->draw(&batch);
            continue;
        }
        const Vector2 half = widget->getSize() * 0.5f;
        const Vector2 centre = widget->getWorldPosition();
        if (AABB(centre - half, centre + half).intersects(screen))
            widget->draw(&batch);
    }
}

} // namespace Torvane
