#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/FingerInfo.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetManagerEventHandler.h"
#include "Graphics/Textures/Texture.h"
#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "SceneGraph/SceneGraph.h"

#include <map>
#include <vector>

namespace Torvane {

class SpriteBatch;

// The per-screen container of widgets: owns them as nodes of its tree, tracks
// each finger from down to up, decides which widget holds it, runs the
// widgets' updates and turns their actions into handleEvent calls. In
// customise mode fingers drag widgets around instead, snapping to the edges.
// Positions are screen points.
class WidgetManager : public SceneGraph {
public:
    WidgetManager(WidgetManagerEventHandler* handler, const Vector2& screenSize);
    ~WidgetManager();
    WidgetManager(const WidgetManager&) = delete;
    WidgetManager& operator=(const WidgetManager&) = delete;

    // Takes ownership. A finger going down goes to the widget drawn on top
    // (highest layer; on one layer the lower priority, then the one drawn
    // later); a moving finger is handed over in priority order, lower first.
    void addWidget(Widget* widget, int priority);
    void removeAndDestroyWidget(Widget* widget);
    void clearAndDestroyAllWidgets();
    Widget* getWidget(int id);

    void update(float elapsed);
    void drawAll(SpriteBatch& batch);
    // -1 leaves that end of the range open.
    void drawLayerRange(SpriteBatch& batch, int firstLayer, int lastLayer);

    void touchDown(int fingerId, Vector2 position);
    void touchMoved(int fingerId, Vector2 position, Vector2 previousPosition);
    void touchUp(int fingerId, Vector2 position);
    // Drops every finger; the holders are told they lost theirs.
    void _clearFingers();

    // The box around every widget, visible or not; invalid when there is none.
    AABB getBoundingArea();
    void reloadFonts();

    void updateCustomize();
    Vector2 _snapWidget(Widget* widget, Vector2 target, AABB bounds);

    WidgetManagerEventHandler* mEventHandler;
    // By finger id, so iteration runs in ascending id order.
    std::map<int, FingerInfo*> mFingers;
    bool mCustomizeMode;
    // Set once a widget is grabbed in customise mode; stops the jiggle.
    bool mCustomizeDragged;
    // Finger position minus widget position at the grab.
    std::map<Widget*, Vector2> mGrabOffsets;
    Vector2 mScreenSize;
    bool mInputEnabled;
    bool mMultiTouch;
    // One more than the highest widget layer seen.
    int mLayerCount;
    int mHighestWidgetId;
    bool mShowFingers;
    SharedPtr<Texture> mFingerTexture;

private:
    friend class Widget;

    // Keeps a list of widgets of one pass in step with destructions that
    // event handlers may cause while the pass runs.
    class PassGuard {
    public:
        PassGuard(WidgetManager& manager, std::vector<Widget*>& widgets);
        ~PassGuard();

    private:
        WidgetManager& mManager;
    };

    void _widgetDestroyed(Widget* widget);
    std::vector<Widget*> _depthFirstWidgets();
    std::vector<Widget*> _breadthFirstWidgets();
    std::vector<Widget*> _candidates(const Vector2& point, bool bounded, int priorityBound);
    // The widgets under the point, the one drawn on top first.
    std::vector<Widget*> _stackedCandidates(const Vector2& point);
    static bool _contains(Widget* widget, const Vector2& point);
    void _focus(Widget* widget, FocusEvent event);
    void _routeHeldFinger(int fingerId, FingerInfo* finger);
    void _routeFreeFinger(int fingerId, FingerInfo* finger);
    // The state of a new finger once a widget has been offered it.
    static int _landedState(const FingerInfo* finger);
    // Offers a new finger from the top down; true when a widget took it.
    bool _offerNewFinger(int fingerId, FingerInfo* finger);
    void _liftFinger(int fingerId, FingerInfo* finger);
    void _updateWidgets(float elapsed);
    void _drawWidgets(SpriteBatch& batch, bool layerFilter, int firstLayer, int lastLayer);
    void _jiggle(Widget* widget);

    std::vector<std::vector<Widget*>*> mActivePasses;
};

} // namespace Torvane
