#pragma once

#include "Math/Vector2.h"

#include <cstdint>

namespace Torvane {

class PropertyList;
class WidgetManager;

// The one type through which the screen manager creates, stacks, updates,
// draws, feeds and deletes every screen. The manager never looks at a
// screen's class, only at this interface and these flags.
class GameScreen {
public:
    explicit GameScreen(uint32_t name);
    virtual ~GameScreen();

    // Called once after loadPropertyList, before the screen is on the stack.
    virtual void enter() = 0;
    // Called just before the screen is deleted.
    virtual void exit() = 0;
    virtual void recreateGraphicsContext();
    // Another screen was pushed on top of this one.
    virtual void beingStacked();
    // The screen above was popped, or a normal pop of this screen was refused.
    virtual void regainedTop();
    virtual void update(float elapsedSec, bool isTopScreen) = 0;
    virtual void draw(int layer) = 0;
    virtual void loadPropertyList(const PropertyList& properties);
    // Positions in screen points, origin top-left, y downwards.
    virtual void touchDown(int fingerId, Vector2 position);
    virtual void touchMoved(int fingerId, Vector2 position, Vector2 previousPosition);
    virtual void touchUp(int fingerId, Vector2 position);
    // Never called by the screen manager: a screen drops its own fingers.
    virtual void touchLost(int fingerId);
    virtual void backKeyPressed();
    virtual void accelerometerChanged(float x, float y, float z);
    // True keeps a touch or reading from the screens below this one.
    virtual bool consumesInput();
    virtual void notifyTransitionPhaseChange(unsigned int phase);
    // The screen layer in whose draw this screen, before anything else it
    // draws there, paints every pixel of the view opaquely; -1 when it does
    // not. The screens below it are then not drawn in that layer nor in any
    // before it: nothing of theirs would show.
    virtual int coveringLayer() const;

    uint32_t mName;
    // Set by a screen that has asked to be popped; repeated back presses are
    // ignored while it is set. The engine never clears it.
    bool mLeaving;
    bool mPoppable;
    bool mUpdateBelow;
    WidgetManager* mWidgetManager;
    bool mTransitionHold;
    bool mTransitionHoldOverride;
};

} // namespace Torvane
