#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Torvane {

class GameScreen;
class Transition;

// The screen stack. Nothing is pushed or popped when asked: requests are
// queued and applied together (the flush) at the start of an update, either
// at once or, behind a transition, once the screen is fully covered, so that
// the swap of screens is never seen.
class ScreenManager {
public:
    enum ScreenOperation : uint32_t {
        SO_PUSH = 0,
        SO_SWAP = 1,
        SO_POP = 2,
        SO_FORCED_POP = 3,
        SO_STOP = 4,
    };

    enum ScreenChangeMethod : uint32_t {
        SCM_FLUSH = 0,
        SCM_HOLD = 1,
    };

    // Bits of draw(): the host passes all of them (15).
    enum DrawMode : uint32_t {
        DM_SCREENS = 1,
        DM_PRE_DRAW = 2,
        DM_POST_DRAW = 4,
        DM_TRANSITIONS = 8,
    };

    enum TouchEvent : uint32_t {
        TE_DOWN = 0,
        TE_MOVED = 1,
        TE_UP = 2,
    };

    struct ScreenOperationDetails {
        uint32_t operation;
        // Pops only: how many times; 1 for everything else.
        uint32_t count;
        uint32_t screenName;
        PropertyList properties;
    };

    // Handed to each screen loader: it sets screen to a new screen of that
    // name, or to null when it does not make such screens.
    struct ScreenLoadParams {
        uint32_t screenName;
        GameScreen* screen;
    };

    // Handed to the first responder, which sets consumed to keep the touch
    // from the screens.
    struct TouchResponderParams {
        uint32_t event;
        Vector2 position;
        Vector2 previousPosition;
        int fingerId;
        bool consumed;
    };

    static void addScreenLoader(SharedPtr<Callback> loader, unsigned int priority);

    static void pushScreen(unsigned int name);
    static void pushScreen(unsigned int name, const PropertyList& properties);
    static void popScreen(bool forced, bool atFront);
    static void popAllScreens();
    static void stopFlush();

    static void beginScreenChanges(ScreenChangeMethod method);
    static void commitScreenChanges();
    static void commitScreenChanges(unsigned int type, float seconds);
    static void commitScreenChanges(unsigned int type, float seconds, const PropertyList& properties);
    static void commitScreenChanges(const std::vector<unsigned int>& types, float seconds);
    static void commitScreenChanges(const std::vector<unsigned int>& types, float seconds,
                                    const PropertyList& properties);

    static GameScreen* peekTop();
    static GameScreen* getScreenAt(int index);
    static GameScreen* getScreenWithName(unsigned int name);
    static bool isTransitioning();
    static void recreateGraphicsContext();

    // One frame; the host clamps elapsedSec to at most 1/15 s.
    static void update(float elapsedSec);
    // A bit set of DrawMode values.
    static void draw(unsigned int mode);

    // Positions normalised to 0..1 of the view, x right, y down.
    static void touchDown(int fingerId, Vector2 position);
    static void touchMoved(int fingerId, Vector2 position, Vector2 previousPosition);
    static void touchUp(int fingerId, Vector2 position);
    static void accelerometerChanged(float x, float y, float z);

    // Back to the state at program start: every screen is exited and
    // deleted, transitions, queue, loaders and callbacks dropped. For tests.
    static void reset();

    static std::vector<GameScreen*> mScreenStack;
    static std::vector<ScreenOperationDetails> mPrepList;
    static ScreenChangeMethod mFlushMethod;
    static std::multimap<uint32_t, SharedPtr<Callback>> mLoaderFunctions;
    static std::vector<Transition*> mTransitions;

    static SharedPtr<Callback> mPreUpdateCallback;
    static SharedPtr<Callback> mPostUpdateCallback;
    static SharedPtr<Callback> mPreDrawCallback;
    static SharedPtr<Callback> mPostDrawCallback;
    static SharedPtr<Callback> mTouchFirstResponderCallback;
    static int mLayerCount;
    // Set by the host when the back key is pressed; delivered to the top
    // screen at the next update, at most once.
    static bool mBackKeyPressed;
    static uint32_t mCurrentTransitionPhase;
    // Leaves out what a covering screen hides (GameScreen::coveringLayer);
    // off draws every screen in every layer, for comparing pictures.
    static bool mSkipCoveredScreens;

private:
    static void _queue(uint32_t operation, uint32_t count, uint32_t name, const PropertyList& properties,
                       bool atFront);
    static void _goFlush();
    static GameScreen* _loadScreen(uint32_t name);
    static void _pushScreen(GameScreen* screen);
    static void _popScreen(bool forced);
    static void _swapScreen(GameScreen* screen);
    static void _removeTop();
    static void _updateTransitions(float elapsedSec, GameScreen* top);
    static void _dispatchTouch(uint32_t event, int fingerId, Vector2 position, Vector2 previousPosition);
    // The lowest screen of the stack whose drawing in this layer can show:
    // the topmost one covering the view in it or a later layer, else 0.
    static size_t _firstVisibleScreen(int layer);

    // While a flush runs, the index of the first operation not yet applied.
    static bool sFlushing;
    static size_t sFlushPosition;
};

} // namespace Torvane
