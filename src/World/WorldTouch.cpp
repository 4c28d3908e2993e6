/*
 * Routes queued touch events either to an interactive object or to digging in the terrain. A down
 * event picks an owner for the finger and stores it in mTouchOwners; moves and ups look the owner
 * up there, and a move can hand the finger on to another object or to the terrain. mDigFingerId
 * and mDugThisStroke carry the digging state between events, for the stroke count and the
 * achievement. Events are handled in the order they were queued.
 */
#include "World/World.h"

#include "Interactive/Collectible.h"
#include "Utilities/AchievementManager.h"

#include <algorithm>

namespace Rururuvo {

using Torvane::Vector2;

namespace {

constexpr float kNoDistance = 9999.9f;

// Only dirt makes a dig count; clearing other materials alone leaves the stroke and the
// achievement untouched.
bool clearedDirt(const std::vector<int>& cleared)
{
    return std::find(cleared.begin(), cleared.end(), RururuvoConstants::MT_DIRT) != cleared.end();
}

} // namespace

void World::_handleTouchEvents()
{
    if (mTouchEvents.empty())
        return;
    // Events that arrive while the queue is handled wait for the next frame.
    std::vector<TouchEvent> events;
    events.swap(mTouchEvents);
    const int touchingEvents = static_cast<int>(std::count_if(
        events.begin(), events.end(), [](const TouchEvent& event) { return event.type != TET_UP; }));
    for (const TouchEvent& event : events) {
        switch (event.type) {
        case TET_DOWN:
            _handleTouchDown(event, touchingEvents);
            break;
        case TET_MOVED:
            _handleTouchMoved(event, touchingEvents);
            break;
        case TET_UP:
            _handleTouchUp(event);
            break;
        default:
            break;
        }
    }
}

void World::_handleTouchDown(const TouchEvent& event, int touchingEvents)
{
    const Vector2& position = event.toPosition;
    // A finger id reused without its up first lets the old owner go.
    auto old = mTouchOwners.find(event.fingerID);
    if (old != mTouchOwners.end() && old->second.ownerKind == OWNER_OBJECT && old->second.object)
        old->second.object->handleTouchUp(position);

    TouchOwner owner{OWNER_TERRAIN, nullptr};
    InteractiveObject* found = nullptr;
    if (_getTouchOwnerForPos(position, found) == OWNER_OBJECT) {
        // A found object that takes no touches still keeps the finger from digging here.
        if (found->mInteractive) {
            found->handleTouchDown(position);
            owner = TouchOwner{OWNER_OBJECT, found};
        }
    } else if (clearedDirt(_clearMaterialInCapsule(position, position))) {
        _countDig(event.fingerID, true, touchingEvents);
    }
    // Stored even when nothing was dug, because moves of a finger without an entry are ignored.
    // For an object that takes no touches the owner stays the terrain, so the finger can dig once
    // it moves.
    mTouchOwners[event.fingerID] = owner;
}

void World::_handleTouchMoved(const TouchEvent& event, int touchingEvents)
{
    auto entry = mTouchOwners.find(event.fingerID);
    if (entry == mTouchOwners.end())
        return;
    const Vector2& position = event.toPosition;
    const Vector2& previous = event.fromPosition;
    TouchOwner& owner = entry->second;
    if (owner.ownerKind != OWNER_OBJECT) {
        // Dug from the finger back along its path, so that rock chips fly
        // towards the finger.
        if (clearedDirt(_clearMaterialInCapsule(position, previous)))
            _countDig(event.fingerID, false, touchingEvents);
        return;
    }
    InteractiveObject* object = owner.object;
    if (!object)
        return;
    object->handleTouchMoved(position, previous);
    InteractiveObject* found = nullptr;
    const int foundKind = _getTouchOwnerForPos(position, found);
    if (foundKind == OWNER_OBJECT && found == object)
        return;
    // A true result from handleLostTouch lets the object keep the finger although it has slid off;
    // otherwise the owner entry is replaced in place.
    if (object->handleLostTouch())
        return;
    if (foundKind == OWNER_OBJECT && found->mInteractive)
        owner.object = found;
    else
        owner = TouchOwner{OWNER_TERRAIN, nullptr};
}

void World::_handleTouchUp(const TouchEvent& event)
{
    // Released before the owner lookup, so the digging slot is freed even for a finger with no
    // entry.
    if (mDigFingerId == event.fingerID)
        mDigFingerId = -1;
    auto entry = mTouchOwners.find(event.fingerID);
    if (entry == mTouchOwners.end())
        return;
    if (entry->second.ownerKind == OWNER_OBJECT && entry->second.object)
        entry->second.object->handleTouchUp(event.toPosition);
    mTouchOwners.erase(event.fingerID);
    if (mDigSound && mDigSound->getState() == Torvane::SoundEffectInstance::SS_PLAYING)
        mDigSound->pause();
    // A stroke is counted on the lift, once, however many events dug during it.
    if (mDugThisStroke) {
        ++mDigStrokes;
        mDugThisStroke = false;
    }
}

// The first finger to dig holds mDigFingerId until it lifts. If finger 1 holds it and finger 2
// clears dirt in a batch with two touching events, the achievement is reported; with one touching
// event it is not.
void World::_countDig(int fingerID, bool down, int touchingEvents)
{
    if (mDigFingerId < 0)
        mDigFingerId = fingerID;
    else if ((down || mDigFingerId != fingerID) && touchingEvents > 1)
        Torvane::AchievementManager::getInstancePtr()->reportAchievement("ACH_EFFICIENT_CUT", 100.0f, true);
    mDugThisStroke = true;
}

// Returns at once when an interactive object contains the point; otherwise the nearest candidate
// wins if it is within its own slop. The object reference is written only when OWNER_OBJECT is
// returned.
int World::_getTouchOwnerForPos(const Vector2& position, InteractiveObject*& object)
{
    float slop = RururuvoConstants::INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS;
    float bestDistance = kNoDistance;
    InteractiveObject* best = nullptr;
    // The object loaded last is tried first.
    for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it) {
        InteractiveObject* candidate = *it;
        const bool collectible = candidate->mObjectType == InteractiveObject::OT_COLLECTIBLE;
        if (!candidate->mInteractive && !collectible)
            continue;
        // Only an item dug completely free takes a finger; until then the finger digs.
        if (collectible && static_cast<Collectible*>(candidate)->mExposedState != Collectible::ES_EXPOSED)
            continue;
        // A low-priority object gives way to digging.
        if (candidate->isLowTouchPriority() &&
            _isMaterialInCircle(position, RururuvoConstants::TOUCH_RADIUS, RururuvoConstants::MT_DIRT))
            continue;
        const Torvane::AABB& box = candidate->mAABB;
        if (position.x < box.Min.x - slop || position.y < box.Min.y - slop || position.x > box.Max.x + slop ||
            position.y > box.Max.y + slop)
            continue;
        int shape = -1;
        // A collectible that is not interactive still competes by distance.
        if (candidate->mInteractive && candidate->contains(position, shape)) {
            object = candidate;
            return OWNER_OBJECT;
        }
        Vector2 closest = position + Vector2(1000.0f, 1000.0f);
        Vector2 normal(0.0f, 1.0f);
        candidate->getClosestPoint(position, closest, normal);
        const float distance = (closest - position).length();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
            // The nearest object's own slop also widens the boxes of the objects after it.
            slop = candidate->getTouchRadiusSlop();
        }
    }
    // By now slop belongs to best: a distance of 12 with a slop of 15 takes the finger, while 9
    // with a slop of 8 leaves it to the terrain, even if a farther object has a wider slop.
    if (best && bestDistance <= slop) {
        object = best;
        return OWNER_OBJECT;
    }
    return OWNER_TERRAIN;
}

} // namespace Rururuvo
