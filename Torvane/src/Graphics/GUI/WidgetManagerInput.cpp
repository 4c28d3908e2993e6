/*
 * Routes touches to widgets. touchDown and touchMoved mainly record fingers in mFingers, and
 * update hands them out: held fingers first, then free ones, then the widgets' own updates, after
 * which the finger states are settled for the next round. touchUp finishes its finger at once. A
 * widget that accepts a finger becomes its capturedWidget until it lets go, loses it to a widget
 * with a smaller id or the finger lifts. Widget and handler calls can destroy widgets, so
 * candidate lists are guarded and capturedWidget is read again after such calls.
 */
#include "Graphics/GUI/WidgetManager.h"

#include "Utilities/Logger.h"

#include <algorithm>

namespace Torvane {

bool WidgetManager::_contains(Widget* widget, const Vector2& point)
{
    widget->_updateAABB();
    return widget->mAABB.contains(point);
}

// Smaller ids come first, and equal ids keep walk order. With a bound, only strictly smaller ids
// qualify: against a holder of id 5, a widget of id 4 can take the finger but another 5 cannot.
std::vector<Widget*> WidgetManager::_candidates(const Vector2& point, bool bounded, int priorityBound)
{
    std::vector<Widget*> candidates;
    for (Widget* widget : _depthFirstWidgets()) {
        if (!widget->mVisible || (bounded && widget->getId() >= priorityBound))
            continue;
        if (_contains(widget, point))
            candidates.push_back(widget);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](Widget* a, Widget* b) { return a->getId() < b->getId(); });
    return candidates;
}

std::vector<Widget*> WidgetManager::_stackedCandidates(const Vector2& point)
{
    // Drawing runs layers upwards and, within a layer, in walk order, so the
    // reversed walk puts the widget drawn last first among equals.
    const std::vector<Widget*> walk = _depthFirstWidgets();
    std::vector<Widget*> candidates;
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
        if ((*it)->mVisible && _contains(*it, point))
            candidates.push_back(*it);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](Widget* a, Widget* b) {
        // Layer outranks id: on the same spot, layer 2 with id 9 is asked before layer 1 with id
        // 0.
        if (a->getLayer() != b->getLayer())
            return a->getLayer() > b->getLayer();
        return a->getId() < b->getId();
    });
    return candidates;
}

void WidgetManager::_focus(Widget* widget, FocusEvent event)
{
    if (mEventHandler && widget)
        mEventHandler->handleFocus(widget, event);
}

void WidgetManager::touchDown(int fingerId, Vector2 position)
{
    // In single-touch mode a second finger is ignored while one is down, so the repeated id
    // handled below can only turn up with multi-touch on.
    if (!mInputEnabled || (!mMultiTouch && !mFingers.empty()))
        return;
    const auto found = mFingers.find(fingerId);
    if (found != mFingers.end()) {
        Logger::printf("Torvane", Logger::SEVERITY_DEBUG,
                       "WidgetManager::touchDown WARNING - new finger with same ID [%d] as existing finger!  "
                       "removing old finger!\n",
                       fingerId);
        FingerInfo* stale = found->second;
        // The old finger is finished much as touchUp would do it, so its holder gets the release
        // before the new finger takes over the id.
        if (!stale->capturedWidget)
            _offerNewFinger(fingerId, stale);
        _liftFinger(fingerId, stale);
        mFingers.erase(fingerId);
        delete stale;
    }
    FingerInfo* finger = new FingerInfo();
    finger->state = FS_NEW;
    finger->curPosition = position;
    finger->lastPosition = position;
    mFingers[fingerId] = finger;
}

void WidgetManager::touchMoved(int fingerId, Vector2 position, Vector2)
{
    if (!mInputEnabled)
        return;
    const auto found = mFingers.find(fingerId);
    if (found == mFingers.end()) {
        Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "touchMoved ERROR - moved finger not found in map! %d\n",
                       fingerId);
        return;
    }
    found->second->curPosition = position;
    // A new finger stays new however far it moves, so that update still offers it as a landing;
    // only its position changes.
    if (found->second->state != FS_NEW)
        found->second->state = FS_MOVED;
}

// The lift position is ignored; the last recorded one counts.
void WidgetManager::touchUp(int fingerId, Vector2)
{
    if (!mInputEnabled)
        return;
    const auto found = mFingers.find(fingerId);
    if (found == mFingers.end()) {
        Logger::printf("Torvane", Logger::SEVERITY_DEBUG,
                       "touchUp WARNING - removed finger not found in map! [%d]  fingerCount:%d\n", fingerId,
                       static_cast<int>(mFingers.size()));
        return;
    }
    FingerInfo* finger = found->second;
    // A finger that went down and up between two updates is still a tap.
    if (!finger->capturedWidget && finger->state == FS_NEW)
        _offerNewFinger(fingerId, finger);
    _liftFinger(fingerId, finger);
    mFingers.erase(fingerId);
    delete finger;
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "WidgetManager::touchUp - removed finger, fingerCount:%d\n",
                   static_cast<int>(mFingers.size()));
}

// Returns true once a widget has taken the finger. A refusal passes it to the next candidate,
// unless the refusing widget blocks touches, which ends the search.
bool WidgetManager::_offerNewFinger(int fingerId, FingerInfo* finger)
{
    // What the player sees under the finger takes it: a control drawn over
    // another shields it, whatever order they were added in.
    std::vector<Widget*> candidates = _stackedCandidates(finger->curPosition);
    PassGuard guard(*this, candidates);
    for (size_t i = 0; i < candidates.size(); ++i) {
        Widget* candidate = candidates[i];
        if (!candidate)
            continue;
        if (candidate->acceptNewFingerDown(fingerId, finger)) {
            // Set before the handler is told: if the handler destroys the widget, _widgetDestroyed
            // finds this pointer and clears it.
            finger->capturedWidget = candidate;
            finger->state = _landedState(finger);
            _focus(candidate, FE_FINGER_DOWN);
            return true;
        }
        // Read through the guarded list: the refusal may have destroyed it.
        if (candidates[i] && candidates[i]->mBlocksTouches)
            break;
    }
    return false;
}

void WidgetManager::_liftFinger(int fingerId, FingerInfo* finger)
{
    Widget* holder = finger->capturedWidget;
    if (!holder)
        return;
    holder->releaseFingerUp(fingerId, finger);
    // The handler of the down event may have destroyed the holder.
    if (finger->capturedWidget == holder)
        _focus(holder, FE_FINGER_UP);
    finger->capturedWidget = nullptr;
}

void WidgetManager::update(float elapsed)
{
    if (!mInputEnabled)
        return;
    if (mCustomizeMode) {
        updateCustomize();
        return;
    }

    // Fingers free at the start are routed as free ones; a finger that its
    // holder lets go during this update waits for its next move.
    std::vector<std::pair<int, FingerInfo*>> held;
    std::vector<std::pair<int, FingerInfo*>> free;
    for (auto& entry : mFingers) {
        if (entry.second->capturedWidget)
            held.push_back(entry);
        else if (entry.second->state == FS_NEW || entry.second->state == FS_MOVED)
            free.push_back(entry);
    }
    for (auto& entry : held)
        _routeHeldFinger(entry.first, entry.second);
    for (auto& entry : free)
        _routeFreeFinger(entry.first, entry.second);

    _updateWidgets(elapsed);

    for (auto& entry : mFingers) {
        if (entry.second->state == FS_MOVED) {
            // lastPosition catches up only now, so the routing and widget updates above can still
            // see the whole move.
            entry.second->lastPosition = entry.second->curPosition;
            entry.second->state = FS_RESTING;
        } else if (entry.second->state == FS_MOVED_ON_LANDING) {
            entry.second->state = FS_MOVED;
        }
    }
}

void WidgetManager::_routeHeldFinger(int fingerId, FingerInfo* finger)
{
    Widget* holder = finger->capturedWidget;
    // The handling of an earlier finger in this update may have destroyed the holder.
    if (!holder)
        return;
    const bool inside = _contains(holder, finger->curPosition);
    if (finger->state == FS_MOVED) {
        // A moving finger can be taken over even while it is still inside its holder, which is
        // asked only if no candidate wants it.
        std::vector<Widget*> candidates = _candidates(finger->curPosition, true, holder->getId());
        PassGuard guard(*this, candidates);
        for (Widget* candidate : candidates) {
            if (!candidate || !candidate->acceptNewFingerEntered(fingerId, finger))
                continue;
            holder->notifyFingerLost(fingerId, finger);
            finger->capturedWidget = candidate;
            _focus(holder, FE_FINGER_LOST);
            // The handler of the lost event may have destroyed the new holder, which then gets no
            // entered event.
            if (finger->capturedWidget == candidate)
                _focus(candidate, FE_FINGER_ENTERED);
            return;
        }
        if (inside) {
            if (holder->releaseFingerMoved(fingerId, finger)) {
                finger->capturedWidget = nullptr;
                _focus(holder, FE_FINGER_MOVED);
            }
            return;
        }
    } else if (finger->state == FS_RESTING && inside) {
        if (holder->releaseFingerStayed(fingerId, finger)) {
            finger->capturedWidget = nullptr;
            _focus(holder, FE_FINGER_STAYED);
        }
        return;
    } else if (finger->state != FS_RESTING) {
        return;
    }
    // Reached with the finger outside its holder, whether moved or resting. A holder that answers
    // false keeps the finger even out there.
    if (holder->releaseFingerLeft(fingerId, finger)) {
        finger->capturedWidget = nullptr;
        _focus(holder, FE_FINGER_LEFT);
    }
}

void WidgetManager::_routeFreeFinger(int fingerId, FingerInfo* finger)
{
    if (finger->state == FS_NEW) {
        if (!_offerNewFinger(fingerId, finger))
            finger->state = _landedState(finger);
        return;
    }
    // No bound applies, so the 0 is unused. Unlike a landing, entering goes by id alone: layers
    // and mBlocksTouches play no part.
    std::vector<Widget*> candidates = _candidates(finger->curPosition, false, 0);
    PassGuard guard(*this, candidates);
    for (Widget* candidate : candidates) {
        if (!candidate || !candidate->acceptNewFingerEntered(fingerId, finger))
            continue;
        finger->capturedWidget = candidate;
        _focus(candidate, FE_FINGER_ENTERED);
        return;
    }
}

// A finger that lands at x 10 and moves to 14 before routing gets FS_MOVED_ON_LANDING, becomes
// FS_MOVED at the end of that update, is routed as a move in the next and then rests. One that has
// not moved rests at once.
int WidgetManager::_landedState(const FingerInfo* finger)
{
    // A move between landing and routing would otherwise stay in
    // lastPosition, and be reported again every update while the finger rests.
    return finger->curPosition == finger->lastPosition ? FS_RESTING : FS_MOVED_ON_LANDING;
}

void WidgetManager::_updateWidgets(float elapsed)
{
    // One record for the whole pass, cleared once: a widget's event carries
    // only the fields its kind fills.
    Widget::WidgetActionRet ret;
    // Widgets added during the pass wait for the next update, and destroyed ones turn null in the
    // list.
    std::vector<Widget*> widgets = _depthFirstWidgets();
    PassGuard guard(*this, widgets);
    for (Widget* widget : widgets) {
        if (!widget || !widget->mVisible)
            continue;
        if (widget->update(elapsed, ret) && mEventHandler)
            mEventHandler->handleEvent(widget->getWidgetNameAsInt(), ret, widget);
    }
}

// Drops all fingers and then resets the widgets, hidden ones included. Holders are told of the
// loss directly; this method sends the event handler no focus event.
void WidgetManager::_clearFingers()
{
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "_clearFingers()\n");
    std::map<int, FingerInfo*> fingers;
    // The map is emptied before any widget is told, so calls made from those notices see no
    // fingers.
    fingers.swap(mFingers);
    for (auto& entry : fingers) {
        FingerInfo* finger = entry.second;
        if (finger->capturedWidget) {
            Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "  finger [%d][%p] had focus widget!\n", entry.first,
                           static_cast<void*>(finger));
            finger->capturedWidget->notifyFingerLost(entry.first, finger);
        }
        delete finger;
    }
    std::vector<Widget*> widgets = _depthFirstWidgets();
    PassGuard guard(*this, widgets);
    for (Widget* widget : widgets) {
        if (widget)
            widget->reset();
    }
}

} // namespace Torvane
