/*
 * Turns SDL events into what the game's screens take: numbered touches scaled to the design area,
 * tilt readings, a back-key flag, and callbacks for window matters. The host's modal gets the
 * first look at an event and keeps pointer input and key presses while it shows; the rest is
 * sorted by type. The mouse, real fingers and the two made-up fingers of a pan, pinch or twist
 * share _down(), _moved() and _up(), with mLastPositions as the record of which fingers are down.
 * update() must be called regularly, since it ends wheel gestures and passes on the tilt.
 */
#include "InputRouter.h"

#include "Host/HostAlertView.h"
#include "ScreenManagement/ScreenManager.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Rururuvo::Desktop {

namespace {

constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;

std::optional<TiltKeys::Arrow> arrowFor(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LEFT:
        return TiltKeys::LEFT;
    case SDLK_RIGHT:
        return TiltKeys::RIGHT;
    case SDLK_UP:
        return TiltKeys::UP;
    case SDLK_DOWN:
        return TiltKeys::DOWN;
    default:
        return std::nullopt;
    }
}

const Torvane::Vector2 kDesignSize(static_cast<float>(Letterbox::kDesignWidth),
                                   static_cast<float>(Letterbox::kDesignHeight));

} // namespace

// Applies the initial size members at once, so mArea is computed before the first size event
// arrives.
InputRouter::InputRouter(WindowActions actions) : mActions(std::move(actions))
{
    setWindowSize(mWindowWidth, mWindowHeight);
}

// The size and mArea have to change together: finger events are scaled by the size and then placed
// by the area.
void InputRouter::setWindowSize(int width, int height)
{
    mWindowWidth = width;
    mWindowHeight = height;
    mArea = Letterbox::fit(width, height);
}

void InputRouter::handle(const SDL_Event& event)
{
    if (_modalInput(event))
        return;
    switch (event.type) {
    case SDL_QUIT:
        if (mActions.quit)
            mActions.quit();
        break;
    case SDL_WINDOWEVENT:
        _windowEvent(event);
        break;
    case SDL_APP_LOWMEMORY:
        if (mActions.lowMemory)
            mActions.lowMemory();
        break;
    case SDL_KEYDOWN:
        _key(event);
        break;
    case SDL_KEYUP:
        _keyUp(event);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        _mouseButton(event, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEMOTION:
        _mouseMotion(event);
        break;
    case SDL_MOUSEWHEEL:
        _wheel(event);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        _finger(event);
        break;
    default:
        break;
    }
}

// A wheel has no release event, so a pinch or twist ends once kWheelLiftMs has passed without a
// step. A pan is left alone here; it ends with the right button.
void InputRouter::update(uint32_t nowMs)
{
    const bool wheelGesture = mGesture == GESTURE_PINCH || mGesture == GESTURE_TWIST;
    // Unsigned difference: right across the wrap of SDL's tick counter.
    if (wheelGesture && static_cast<uint32_t>(nowMs - mLastWheelMs) >= kWheelLiftMs)
        _endGesture();
    if (const auto reading = mTilt.nextReading())
        Torvane::ScreenManager::accelerometerChanged(reading->x, reading->y, reading->z);
}

void InputRouter::_windowEvent(const SDL_Event& event)
{
    const auto call = [](const std::function<void()>& action) {
        if (action)
            action();
    };
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
        setWindowSize(event.window.data1, event.window.data2);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Touches are lifted and the tilt let go before the callback runs, so the game sees the
        // fingers end before it hears of the lost focus.
        _cancelTouches();
        // Key releases go to the window that has the focus now.
        mTilt.releaseAll();
        call(mActions.focusLost);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        call(mActions.focusGained);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        call(mActions.minimised);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        call(mActions.restored);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        call(mActions.exposed);
        break;
    default:
        break;
    }
}

// Returns true when the modal has used up the event. While it shows, key presses and pointer
// events count as used even if nothing reacts to them, so the game underneath sees none.
bool InputRouter::_modalInput(const SDL_Event& event)
{
    if (!mModal || !mModal->isAlertShowing())
        return false;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        break;
    default:
        // Quit, window events and key releases still go the normal way. An arrow key held when the
        // alert appeared is therefore released in the tilt as usual.
        return false;
    }
    // Touches begun before the alert are lifted in the game now, because their real releases will
    // go to the modal.
    if (!mLastPositions.empty() || mLeftDown)
        _cancelTouches();

    if (event.type == SDL_KEYDOWN) {
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
            // A held key closes one alert only; without this check its repeats could answer the
            // next one too. Digits and backspace may repeat.
            if (!event.key.repeat)
                mModal->dismiss();
        } else if (key >= SDLK_0 && key <= SDLK_9) {
            mModal->typeDigit(static_cast<char>('0' + (key - SDLK_0)));
        } else if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
            // SDL orders the keypad codes 1 to 9 and then 0, so 0 needs its own branch. Keypad 3
            // is two past SDLK_KP_1 and gives '1' + 2 = '3'.
            mModal->typeDigit(static_cast<char>('1' + (key - SDLK_KP_1)));
        } else if (key == SDLK_KP_0) {
            mModal->typeDigit('0');
        } else if (key == SDLK_BACKSPACE) {
            mModal->eraseDigit();
        } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
            if (!event.key.repeat)
                mModal->confirm();
        } else if (key == SDLK_F11 && mActions.toggleFullscreen && !event.key.repeat) {
            mActions.toggleFullscreen();
        }
        return true;
    }

    float wx = 0.0f, wy = 0.0f;
    bool down = false;
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            return true;
        wx = static_cast<float>(event.button.x);
        wy = static_cast<float>(event.button.y);
        down = event.type == SDL_MOUSEBUTTONDOWN;
    } else if (event.type == SDL_FINGERDOWN || event.type == SDL_FINGERUP) {
        wx = event.tfinger.x * static_cast<float>(mWindowWidth);
        wy = event.tfinger.y * static_cast<float>(mWindowHeight);
        down = event.type == SDL_FINGERDOWN;
    } else {
        // Motion and wheel are swallowed: the modal is told of presses and releases only.
        return true;
    }
    const Torvane::Vector2 design = _designPoint(wx, wy);
    if (down)
        mModal->touchDown(design);
    else
        mModal->touchUp(design);
    return true;
}

// Lifts every finger the game believes is down, each at its last position. The button and finger
// records are cleared as well, so a later motion or release of the same touch finds no match and
// is ignored.
void InputRouter::_cancelTouches()
{
    _endGesture();
    mLeftDown = false;
    mTouchFingers.clear();
    while (!mLastPositions.empty()) {
        // _up() erases the entry, so the loop takes the first one afresh each time instead of
        // advancing an iterator.
        const auto first = mLastPositions.begin();
        _up(first->first, first->second);
    }
}

void InputRouter::_key(const SDL_Event& event)
{
    if (event.key.repeat)
        return;
    const SDL_Keycode key = event.key.keysym.sym;
    if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
        // Delivered to the top screen at the next update.
        Torvane::ScreenManager::mBackKeyPressed = true;
    } else if (key == SDLK_F11 && mActions.toggleFullscreen) {
        mActions.toggleFullscreen();
    } else if (key == SDLK_F9 && mActions.graphicsLost) {
        mActions.graphicsLost();
    } else if (const auto arrow = arrowFor(key)) {
        mTilt.press(*arrow);
    }
}

void InputRouter::_keyUp(const SDL_Event& event)
{
    if (const auto arrow = arrowFor(event.key.keysym.sym))
        mTilt.release(*arrow);
}

void InputRouter::_mouseButton(const SDL_Event& event, bool down)
{
    // Touches also arrive as synthetic mouse events; they come as fingers.
    if (event.button.which == SDL_TOUCH_MOUSEID)
        return;
    const float wx = static_cast<float>(event.button.x);
    const float wy = static_cast<float>(event.button.y);
    mCursor = Torvane::Vector2(wx, wy);
    if (event.button.button == SDL_BUTTON_LEFT) {
        // Only a change of state counts. After _cancelTouches() has cleared mLeftDown, the real
        // release arrives as "up" when already up and stops here.
        if (down == mLeftDown)
            return;
        mLeftDown = down;
        Torvane::Vector2 p;
        Letterbox::normalise(mArea, wx, wy, p.x, p.y);
        if (down)
            _down(0, p);
        else
            _up(0, p);
    } else if (event.button.button == SDL_BUTTON_RIGHT) {
        // A right press replaces a running wheel gesture with a pan; the release ends only a pan.
        if (down) {
            _startGesture(GESTURE_PAN, _designPoint(wx, wy));
        } else if (mGesture == GESTURE_PAN) {
            _endGesture();
        }
    }
}

void InputRouter::_mouseMotion(const SDL_Event& event)
{
    if (event.motion.which == SDL_TOUCH_MOUSEID)
        return;
    const float wx = static_cast<float>(event.motion.x);
    const float wy = static_cast<float>(event.motion.y);
    mCursor = Torvane::Vector2(wx, wy);
    if (mLeftDown) {
        Torvane::Vector2 p;
        Letterbox::normalise(mArea, wx, wy, p.x, p.y);
        _moved(0, p);
    }
    // Both fingers follow the mouse at a fixed distance, which makes a two-finger drag.
    if (mGesture == GESTURE_PAN) {
        mGestureCentre = _designPoint(wx, wy);
        _placeGestureFingers(false);
    }
}

void InputRouter::_wheel(const SDL_Event& event)
{
    // A wheel step during a pan would start a new gesture and lift the pan's fingers while the
    // right button is still held.
    if (event.wheel.which == SDL_TOUCH_MOUSEID || mGesture == GESTURE_PAN)
        return;
    int steps = event.wheel.y;
    // A flipped wheel reports the opposite sign; turning it back makes positive mean up in both
    // modes.
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        steps = -steps;
    if (steps == 0)
        return;
#if SDL_VERSION_ATLEAST(2, 26, 0)
    // From this SDL version the event carries the cursor's position. Before it, the one kept from
    // the last button or motion event serves.
    mCursor = Torvane::Vector2(static_cast<float>(event.wheel.mouseX), static_cast<float>(event.wheel.mouseY));
#endif
    const Gesture wanted = (SDL_GetModState() & KMOD_SHIFT) ? GESTURE_TWIST : GESTURE_PINCH;
    // A screen with a scroll control of its own takes the plain wheel: as a
    // pinch it would be two fingers down at the cursor.
    if (wanted == GESTURE_PINCH && mGesture != GESTURE_PINCH && mActions.scrollWheel && mActions.scrollWheel(steps))
        return;
    // Further steps of the same gesture keep its first centre even if the cursor has moved; a
    // change between pinch and twist lifts the fingers and puts them down at the cursor.
    if (mGesture != wanted)
        _startGesture(wanted, _designPoint(mCursor.x, mCursor.y));
    if (wanted == GESTURE_PINCH) {
        // Away from the screen (up) spreads the fingers: zoom in.
        mGestureSpan = std::max(kPinchStep, mGestureSpan + kPinchStep * static_cast<float>(steps));
    } else {
        mGestureAngle += kTwistDegreesPerStep * static_cast<float>(steps) * kRadiansPerDegree;
    }
    _placeGestureFingers(false);
    // update() compares this with its nowMs, so both have to come from SDL's tick counter.
    mLastWheelMs = event.wheel.timestamp;
}

void InputRouter::_finger(const SDL_Event& event)
{
    // The device is part of the key because two touch devices may use the same finger id.
    const std::pair<int64_t, int64_t> key(event.tfinger.touchId, event.tfinger.fingerId);
    // Finger positions are 0..1 of the whole window.
    Torvane::Vector2 p;
    Letterbox::normalise(mArea, event.tfinger.x * static_cast<float>(mWindowWidth),
                         event.tfinger.y * static_cast<float>(mWindowHeight), p.x, p.y);
    if (event.type == SDL_FINGERDOWN) {
        if (mTouchFingers.count(key))
            return;
        // Finds the lowest free number. The map is ordered by SDL's ids, not by number, so each
        // clash restarts the scan. With kFirstTouchFinger and the number two above it in use, the
        // first try clashes, the next one up does not, and the new finger gets that.
        int number = kFirstTouchFinger;
        for (bool taken = true; taken; ) {
            taken = false;
            for (const auto& entry : mTouchFingers) {
                if (entry.second == number) {
                    taken = true;
                    ++number;
                    break;
                }
            }
        }
        mTouchFingers[key] = number;
        _down(number, p);
        return;
    }
    const auto found = mTouchFingers.find(key);
    // A finger with no record, such as one dropped by _cancelTouches(), stays ignored until it is
    // put down again.
    if (found == mTouchFingers.end())
        return;
    const int number = found->second;
    if (event.type == SDL_FINGERMOTION) {
        _moved(number, p);
    } else {
        mTouchFingers.erase(found);
        _up(number, p);
    }
}

// Converts window units to design units. With an area at x 100 and 640 wide, window x 420 gives
// (420 - 100) / 640 = 0.5 of the design width, and x 50, in the left bar, gives a negative result.
// An area without size yields a default point instead of a division by zero.
Torvane::Vector2 InputRouter::_designPoint(float windowX, float windowY) const
{
    if (mArea.width <= 0 || mArea.height <= 0)
        return Torvane::Vector2();
    return Torvane::Vector2((windowX - static_cast<float>(mArea.x)) / static_cast<float>(mArea.width) * kDesignSize.x,
                            (windowY - static_cast<float>(mArea.y)) / static_cast<float>(mArea.height) *
                                kDesignSize.y);
}

void InputRouter::_startGesture(Gesture gesture, const Torvane::Vector2& centre)
{
    // Must come first: it lifts the old gesture's fingers and resets mGesture, which is set to the
    // new one only afterwards.
    _endGesture();
    mGesture = gesture;
    mGestureCentre = centre;
    mGestureSpan = kGestureSpan;
    mGestureAngle = 0.0f;
    _placeGestureFingers(true);
}

void InputRouter::_placeGestureFingers(bool down)
{
    // The fingers sit opposite each other around the centre, half the span away. A span of 100 at
    // angle 0 puts them 50 units left and right of it; a quarter turn puts them 50 above and
    // below.
    const Torvane::Vector2 half(std::cos(mGestureAngle) * mGestureSpan * 0.5f,
                                std::sin(mGestureAngle) * mGestureSpan * 0.5f);
    const Torvane::Vector2 a = (mGestureCentre - half) / kDesignSize;
    const Torvane::Vector2 b = (mGestureCentre + half) / kDesignSize;
    if (down) {
        _down(kGestureFingerA, a);
        _down(kGestureFingerB, b);
    } else {
        _moved(kGestureFingerA, a);
        _moved(kGestureFingerB, b);
    }
}

void InputRouter::_endGesture()
{
    if (mGesture == GESTURE_NONE)
        return;
    mGesture = GESTURE_NONE;
    for (int finger : {kGestureFingerA, kGestureFingerB}) {
        // The fingers rise where they were last placed, so ending a gesture adds no movement.
        const auto last = mLastPositions.find(finger);
        if (last != mLastPositions.end())
            _up(finger, last->second);
    }
}

void InputRouter::_down(int finger, const Torvane::Vector2& normalised)
{
    mLastPositions[finger] = normalised;
    Torvane::ScreenManager::touchDown(finger, normalised);
}

void InputRouter::_moved(int finger, const Torvane::Vector2& normalised)
{
    const auto last = mLastPositions.find(finger);
    // Motion of a finger that is not down never reaches the game.
    if (last == mLastPositions.end())
        return;
    const Torvane::Vector2 previous = last->second;
    last->second = normalised;
    Torvane::ScreenManager::touchMoved(finger, normalised, previous);
}

// Passes on a release only for a finger on record, so a second release does nothing. The position
// is taken by value because callers hand in the one stored in the map entry, which the erase
// destroys before it is used.
void InputRouter::_up(int finger, Torvane::Vector2 normalised)
{
    if (mLastPositions.erase(finger) == 0)
        return;
    Torvane::ScreenManager::touchUp(finger, normalised);
}

} // namespace Rururuvo::Desktop
