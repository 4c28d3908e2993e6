/*
 * Tells the object registry how to build and track ducks under the name "star". create makes the
 * object, wires its callbacks and enters it in the world's lists; loaded does the steps that need
 * the object's own properties; dropped takes the pointer out of the same lists. The remaining
 * hooks let code that sees just an InteractiveObject reach the duck's fields.
 */
#include "Interactive/StarSeed.h"

#include "Interactive/ObjectKinds.h"
#include "World/GameState.h"
#include "World/World.h"

#include <algorithm>

namespace Rururuvo {

namespace {

// Unchecked downcast: valid for objects that came from this kind's create.
StarSeed* duck(InteractiveObject* object) { return static_cast<StarSeed*>(object); }
const StarSeed* duck(const InteractiveObject* object) { return static_cast<const StarSeed*>(object); }

template <typename Container>
void forget(Container& list, const InteractiveObject* object)
{
    // Removes each occurrence of the pointer; a list without it stays as it is.
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
}

} // namespace

void StarSeed::registerKind()
{
    ObjectKind kind;
    kind.create = [](World& world, const LevelObjectEntry& entry) -> InteractiveObject* {
        auto* star = new StarSeed(entry.position, entry.angle, entry.scale);
        star->mStateCallback = Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<World>(&world, &World::_starSeedStateChangeCallback));
        if (world.mGameState)
            star->mGoalCallback = Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<GameState>(
                world.mGameState.get(), &GameState::_starChangeCallback));
        world.mStars.push_back(star);
        // The kind is read from the entry: the object's own properties come with its file.
        const Torvane::Property* type = entry.properties.getValueForKey("StarType");
        if (type && strToStarType(type->asString()) != STARTYPE_NORMAL && !world.mEditorMode)
            world.mSpecialDucks.push_back(star);
        return star;
    };
    kind.loaded = [](World& world, InteractiveObject* object) {
        StarSeed* star = duck(object);
        std::vector<int> materials{RururuvoConstants::MT_DIRT};
        if (star->mStarType == STARTYPE_MEGA)
            materials = {1, 2, 3, 4, 5, 6};
        const Torvane::Vector2 at = star->getWorldPosition();
        // Both ends of the capsule are the same point, so a disc of mCutRadius around the duck is
        // cleared.
        world._clearMaterialInCapsule(at, at, star->mCutRadius, materials, false, false,
                                      star->mStarType != STARTYPE_NORMAL);
        // Only ducks that drink poison trail its sparkle.
        if (star->mAllowedFluid == RururuvoConstants::FT_CONTAMINATED_WATER)
            world.mStarSeeds.push_back(star);
    };
    // The lists hold bare pointers, so one left behind would dangle once the object is deleted.
    kind.dropped = [](World& world, InteractiveObject* object) {
        forget(world.mStars, object);
        forget(world.mSpecialDucks, object);
        forget(world.mStarSeeds, object);
    };
    kind.starType = [](const InteractiveObject* object) { return duck(object)->mStarType; };
    kind.teleportID = [](const InteractiveObject* object) { return duck(object)->mTeleportID; };
    kind.addTeleportStop = [](InteractiveObject* object, const TeleportStop& stop) {
        // The cast needs stop.ease to use the numbers of MoveEase.
        duck(object)->addWaypoint({stop.position, stop.waitTime, stop.moveTime,
                                   static_cast<MoveEase>(stop.ease), stop.burst, stop.cutsRock});
    };
    ObjectKinds::registerKind("star", kind);
}

} // namespace Rururuvo
