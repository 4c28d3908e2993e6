/*
 * Carries out effects that tie the level's objects to each other and to the terrain: blasts,
 * uncovering and collecting items, planting algae in a hider, and dropping links to an object.
 * Objects are told apart by mObjectType and then cast, so that value must match the real class.
 * The exposed state set here decides whether a finger can take an item, and planted algae is
 * written into the material grid, so it can cover items too.
 */
#include "World/World.h"

#include "Interactive/AlgaeHider.h"
#include "Interactive/Bomb.h"
#include "Interactive/Collectible.h"
#include "Interactive/Fan.h"
#include "Interactive/IcyHot.h"
#include "Interactive/Spout.h"
#include "Interactive/Switch.h"
#include "Interactive/StarSeed.h"

#include <algorithm>

namespace Rururuvo {

// Bombs are tested against chainRadius and the other kinds against killRadius, both strictly. With
// a kill radius of 50 and a chain radius of 80, a bomb 60 away is set off while a star seed there
// is untouched.
void World::_doKillRadius(const Torvane::Vector2& position, float killRadius, float chainRadius,
                          InteractiveObject* source)
{
    // By index: a detonated bomb reports at once, and its handler may grow the list.
    for (size_t i = 0; i < mObjects.size(); ++i) {
        InteractiveObject* object = mObjects[i];
        if (object == source)
            continue;
        const float distance = (object->getWorldPosition() - position).length();
        switch (object->mObjectType) {
        case InteractiveObject::OT_STARSEED:
            if (distance < killRadius && !object->mRemoveMe)
                static_cast<StarSeed*>(object)->killMe();
            break;
        case InteractiveObject::OT_BOMB:
            if (distance < chainRadius)
                static_cast<Bomb*>(object)->setToExplode(true);
            break;
        case InteractiveObject::OT_ICYHOT:
            if (distance < killRadius && !object->mRemoveMe) {
                // The object stays in mObjects with its flag set but leaves mIcyHots at once, so
                // code that walks that list no longer meets it.
                object->mRemoveMe = true;
                mIcyHots.erase(std::remove(mIcyHots.begin(), mIcyHots.end(), object), mIcyHots.end());
            }
            break;
        case InteractiveObject::OT_WATERBALLOON:
            _killRadiusPopBalloon(object, distance, killRadius);
            break;
        default:
            break;
        }
    }
}

void World::_collectibleIsRevealedCheck(InteractiveObject* collectible)
{
    if (!mGrid || !mMaterialGrid || collectible->mObjectType != InteractiveObject::OT_COLLECTIBLE)
        return;
    const Torvane::AABB& box = collectible->mAABB;
    const GridCell a = mGrid->getCellForPos(Torvane::Vector2(box.Min.x, box.Max.y));
    const GridCell b = mGrid->getCellForPos(Torvane::Vector2(box.Max.x, box.Min.y));
    // A cell counts if its centre lies inside the shape, and open means no material at all. Of 10
    // such cells, 0 open gives hidden, 4 partly and 10 exposed. The equality is tested first, or a
    // fully open item would count as partly; with no centre inside, 0 equals 0 and the item is
    // exposed.
    int inside = 0;
    int open = 0;
    for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) {
        for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) {
            int shape = -1;
            if (!collectible->contains(mGrid->getCellPos(GridCell(x, y)), shape))
                continue;
            ++inside;
            if (_materialAt(x, y) == RururuvoConstants::MT_EMPTY)
                ++open;
        }
    }
    Collectible::ExposedState state = Collectible::ES_HIDDEN;
    if (open == inside)
        state = Collectible::ES_EXPOSED;
    else if (open > 0)
        state = Collectible::ES_PARTLY;
    static_cast<Collectible*>(collectible)->setExposed(state);
}

void World::_collectibleCollected(void* parameters)
{
    const auto* report = static_cast<const Collectible::CollectibleCallbackParameters*>(parameters);
    if (!report || !report->collectible)
        return;
    Collectible* collectible = report->collectible;
    mCollectiblePoofPosition = collectible->getWorldPosition();
    mCollectiblePoofCountdown = 2;
    if (!mCollectibleCallback)
        return;
    CollectibleCollectedParameters pickup{collectible->mCollectibleID, collectible->isGhost(),
                                          collectible->getWorldPosition(), collectible->getSpriteWorldSize(),
                                          collectible->mTolvekMode};
    // The local copy keeps the callback alive during the call, even if the listener replaces
    // mCollectibleCallback. pickup is on the stack, so its address is valid only until invoke
    // returns.
    Torvane::SharedPtr<Torvane::Callback> listener = mCollectibleCallback;
    listener->invoke(&pickup);
}

void World::_addAlgaeHiderAlgaeDots(AlgaeHider* hider)
{
    if (!mGrid || !mMaterialGrid)
        return;
    hider->updateShapes();
    const int target = hider->mAlgaeCount;
    int placed = 0;
    auto place = [this, hider, &placed](const GridCell& cell) {
        // The hider decides first: a refusal leaves the cell untouched and ends all planting. An
        // accepted cell becomes algae at once, so later searches for empty cells do not return it.
        if (!hider->addAlgae(cell))
            return false;
        MaterialInfo& info = mMaterialGrid->at(cell.x, cell.y);
        info.material = RururuvoConstants::MT_ALGAE;
        info.algaeGrowth = 0;
        _addAlgaeDot(cell);
        ++placed;
        return true;
    };

    const GridCell a = mGrid->getCellForPos(hider->mAABB.Min);
    const GridCell b = mGrid->getCellForPos(hider->mAABB.Max);
    // Rows from the box's lower corner toward its upper one, whichever way the grid counts.
    const int rowStep = a.y <= b.y ? 1 : -1;
    bool refused = false;
    for (int y = a.y; !refused; y += rowStep) {
        for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x) && !refused; ++x) {
            int shape = -1;
            if (_materialAt(x, y) != RururuvoConstants::MT_EMPTY ||
                !hider->contains(mGrid->getCellPos(GridCell(x, y)), shape))
                continue;
            refused = !place(GridCell(x, y));
        }
        if (y == b.y)
            break;
    }
    // A shape too small for its count grows outward from the box's centre.
    const GridCell centre = mGrid->getCellForPos((hider->mAABB.Min + hider->mAABB.Max) * 0.5f);
    // Only this loop checks placed against target; the row scan above ends at its last row or when
    // the hider refuses a cell.
    while (!refused && placed < target) {
        const GridCell next = _getClosestGridCell(centre, 20, RururuvoConstants::MT_EMPTY);
        if (next == centre || !place(next))
            break;
    }
}

// Switches and fans hold plain pointers to other objects, which would be left dangling once this
// object is freed. The argument is compared by address and not read.
void World::_forgetLinksTo(InteractiveObject* object)
{
    for (InteractiveObject* other : mObjects) {
        if (other->mObjectType == InteractiveObject::OT_SWITCH) {
            static_cast<Switch*>(other)->mConnectedObjects.erase(object);
        } else if (other->mObjectType == InteractiveObject::OT_FAN) {
            auto* fan = static_cast<Fan*>(other);
            if (static_cast<InteractiveObject*>(fan->mDrain) == object)
                fan->mDrain = nullptr;
            fan->mPumps.erase(std::remove_if(fan->mPumps.begin(), fan->mPumps.end(),
                                             [object](const Fan::PumpInfo& pump) { return pump.mPump == object; }),
                              fan->mPumps.end());
        }
    }
}

} // namespace Rururuvo
