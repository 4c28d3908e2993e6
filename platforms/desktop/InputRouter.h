#pragma once

#include "Letterbox.h"

#include "Host/TiltKeys.h"
#include "Math/Vector2.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

union SDL_Event;

namespace Rururuvo {
class HostAlertView;
}

namespace Rururuvo::Desktop {

// Turns SDL events into what the screens expect of a touch device: fingers
// with positions normalised to 0..1 of the letterboxed design area, and the
// back key. The mouse is finger 0; the wheel and the right button stand in
// for two-finger gestures, except that a top screen with a scroll control of
// its own takes the plain wheel; real touches get small finger numbers of
// their own.
// The arrow keys tilt the device in place of an accelerometer. Window events
// become the application's lifecycle through the host's actions.
// It knows no window: the host tells it the window size and what to do on
// the window's own keys, so tests can feed it events directly.
class InputRouter {
public:
    struct WindowActions {
        std::function<void()> quit;
        std::function<void()> toggleFullscreen;
        // Called after every finger down was lifted as cancelled.
        std::function<void()> focusLost;
        std::function<void()> focusGained;
        std::function<void()> minimised;
        std::function<void()> restored;
        std::function<void()> lowMemory;
        std::function<void()> exposed;
        // F9: the GL context is treated as lost.
        std::function<void()> graphicsLost;
        // Offered each plain wheel notch (positive away from the user) before
        // it becomes a pinch; true when the top screen scrolled with it.
        std::function<bool(int steps)> scrollWheel;
    };

    // The two synthetic fingers of the wheel and right-button gestures.
    static constexpr int kGestureFingerA = 1;
    static constexpr int kGestureFingerB = 2;
    // Real touches are numbered from here, smallest free number first.
    static constexpr int kFirstTouchFinger = 3;
    // Design points between the two synthetic fingers when a gesture starts.
    static constexpr float kGestureSpan = 40.0f;
    // Design points the span grows or shrinks by per wheel step.
    static constexpr float kPinchStep = 8.0f;
    static constexpr float kTwistDegreesPerStep = 5.0f;
    // A wheel gesture ends this long after its last step.
    static constexpr uint32_t kWheelLiftMs = 150;

    explicit InputRouter(WindowActions actions);

    // In the units of the events' coordinates (SDL window coordinates).
    void setWindowSize(int width, int height);

    void handle(const SDL_Event& event);

    // While the host's modal shows it takes the pointer and the keys (digits,
    // Backspace, Enter, Escape); the game gets none of them and its fingers
    // down are lifted as cancelled first.
    void setModal(HostAlertView* modal) { mModal = modal; }

    // Once per frame with SDL's millisecond clock: lifts the wheel fingers
    // once their gesture has been idle long enough, and sends the tilt of
    // the arrow keys.
    void update(uint32_t nowMs);

private:
    enum Gesture { GESTURE_NONE, GESTURE_PINCH, GESTURE_TWIST, GESTURE_PAN };

    void _mouseButton(const SDL_Event& event, bool down);
    void _mouseMotion(const SDL_Event& event);
    void _wheel(const SDL_Event& event);
    void _finger(const SDL_Event& event);
    void _key(const SDL_Event& event);
    void _keyUp(const SDL_Event& event);
    void _windowEvent(const SDL_Event& event);
    // True when the modal shows and took (or swallowed) the event.
    bool _modalInput(const SDL_Event& event);
    // Every finger down is lifted where it last was, as a cancelled touch.
    void _cancelTouches();

    // Design points of a window position (not clamped, for gesture fingers).
    Torvane::Vector2 _designPoint(float windowX, float windowY) const;
    void _startGesture(Gesture gesture, const Torvane::Vector2& centre);
    void _placeGestureFingers(bool down);
    void _endGesture();

    void _down(int finger, const Torvane::Vector2& normalised);
    void _moved(int finger, const Torvane::Vector2& normalised);
    // By value: callers may pass the finger's own entry, which this erases.
    void _up(int finger, Torvane::Vector2 normalised);

    WindowActions mActions;
    Viewport mArea;
    int mWindowWidth = Letterbox::kDesignWidth;
    int mWindowHeight = Letterbox::kDesignHeight;
    bool mLeftDown = false;
    Torvane::Vector2 mCursor;

    Gesture mGesture = GESTURE_NONE;
    // Design points; the fingers sit at centre +- (span / 2) turned by angle.
    Torvane::Vector2 mGestureCentre;
    float mGestureSpan = kGestureSpan;
    float mGestureAngle = 0.0f;
    uint32_t mLastWheelMs = 0;

    // (touch device, SDL finger id) -> finger number given to the screens.
    std::map<std::pair<int64_t, int64_t>, int> mTouchFingers;
    // Last normalised position of every finger that is down.
    std::map<int, Torvane::Vector2> mLastPositions;

    TiltKeys mTilt;
    HostAlertView* mModal = nullptr;
};

} // namespace Rururuvo::Desktop
