/*
 * Puts the level's character in its room, gives Tolvek something to eat and lets the eating
 * animation use it up. _createCharacters gets an actor from the shared character manager; for
 * Tolvek it first builds the food object and then hooks a callback of this world onto the actor's
 * win_eat animation. When that animation fires its marker, the callback throws crumbs and flags
 * the food for removal. Because the actor outlives the world, _detachCharacter has to take the
 * callback off again before the world is gone.
 */
#include "World/WorldLevelLinks.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/AnimationTypes.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectKinds.h"
#include "PlayerData/ProgressValue.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Logger;
using Torvane::Random;
using Torvane::Vector2;

const char* const kChannel = "World";
const int kPobbleId = 0;
const int kTolvekId = 1;
const int kCrumbTexture = 30;
const int kCrumbCount = 5;
const float kDegreesToRadians = 0.017453292f;

// The constructor stores exactly (-1, -1), so an exact float comparison works. Only the pair means
// no room: (-1, 3) still counts as one.
bool hasRoom(const Vector2& room) { return !(room.x == -1.0f && room.y == -1.0f); }

bool onFirstLevel() { return GameSettings::currentLevelIndex == 0 && GameSettings::currentLevelPackIndex == 0; }

// The level editor swaps characters in one world: the other one goes, and
// with it the textures nothing uses any more.
void removeOtherCharacter(int id)
{
    // The actor has to go before the textures are swept, or its own would still be in use. The
    // flag is lowered for this one call and is true afterwards, whatever it was before.
    Torvane::CharacterManager::getInstancePtr()->removeSkeletonActorWithID(id);
    Torvane::TextureManager* textures = Torvane::TextureManager::getManager();
    textures->ignoreMemoryWarning = false;
    textures->memoryWarning(true);
    textures->ignoreMemoryWarning = true;
}

Torvane::SkeletonActor* characterWithId(int id, const char* name, const char* skeleton, const char* description)
{
    Torvane::CharacterManager* characters = Torvane::CharacterManager::getInstancePtr();
    Torvane::SkeletonActor* actor = characters->getSkeletonActorWithID(id);
    // The skeleton is loaded only when the id is new. A later call with the same id gets the
    // existing actor back, and its file arguments have no effect.
    if (!actor) {
        actor = characters->createSkeletonActorWithID(id);
        actor->loadSkeletonWithAnimationDescriptions(name, skeleton, description);
    }
    return actor;
}

Torvane::Animation* winEatAnimation(Torvane::SkeletonActor* actor)
{
    Torvane::Skeleton* skeleton = actor ? actor->getSkeleton() : nullptr;
    return skeleton ? skeleton->getAnimationManager().getAnimation("win_eat") : nullptr;
}

} // namespace

void World::_createCharacters()
{
    // A bonus level gets no character even if it has a room. mCharacter is then left as it was,
    // which is why the idle call at the end tests it.
    const bool placed = hasRoom(mRoomPosition) && !mBonusLevel;
    if (mCharacterName != "Tolvek") {
        if (placed) {
            if (mEditorMode)
                removeOtherCharacter(kTolvekId);
            mCharacter = characterWithId(kPobbleId, "POBBLE", "/Skeletons/pobble.skeleton", "/Animations/PobbleNew.xml");
            mCharacter->init(mRoomPosition + RururuvoConstants::POBBLE_OFFSET,
                             onFirstLevel() ? "FirstLevel" : "GeneralLevel", Vector2(0.1f, 0.1f), false);
            mCharacter->setColor(Torvane::Color(255, 255, 255, 255));
        }
    } else {
        // Stands outside the placed test, so a bonus level has Tolvek's food although Tolvek is
        // not put there.
        _createTolvekFood();
        if (placed) {
            if (mEditorMode)
                removeOtherCharacter(kPobbleId);
            mCharacter = characterWithId(kTolvekId, "TOLVEK", "/Skeletons/tolvekNew.skeleton",
                                         "/Animations/TolvekNew.xml");
            mCharacter->init(mRoomPosition + RururuvoConstants::TOLVEK_OFFSET, "GeneralLevel",
                             Vector2(0.104f, 0.104f), false);
            mCharacter->setColor(Torvane::Color(255, 255, 255, 255));
            if (Torvane::Animation* eat = winEatAnimation(mCharacter))
                eat->setEventCallback(Torvane::static_pointer_cast<Torvane::Callback>(
                    Torvane::SharedPtr<Torvane::MemberCallback<World>>(
                        new Torvane::MemberCallback<World>(this, &World::_tolvekChompAnimationCallback))));
        }
    }
    if (mCharacter)
        mCharacter->playAnimationFromGroup("Idle", Torvane::SkeletonActor::SOUND_STATE_ON, Torvane::APM_ONCE, 0,
                                           false);
}

// Only Tolvek was given a callback, so the actor is compared with the one now registered under
// that id; Pobble needs nothing undone. The callback was made with a pointer to this world, and
// the empty one put in its place keeps the animation from calling into a deleted world.
void World::_detachCharacter()
{
    // The actor belongs to the character manager and outlives this world.
    if (mCharacter && mCharacter == Torvane::CharacterManager::getInstancePtr()->getSkeletonActorWithID(kTolvekId))
        if (Torvane::Animation* eat = winEatAnimation(mCharacter))
            eat->setEventCallback(Torvane::SharedPtr<Torvane::Callback>());
    mCharacter = nullptr;
}

void World::_createTolvekFood()
{
    std::vector<std::string> foods;
    const bool firstLevel = onFirstLevel();
    Torvane::DatabaseIterator rows("ObjectName, Unlocked", "FoodInfo", firstLevel ? "Basename='food_drumstick'" : "");
    // On the first level the test passes without reading Unlocked, so the one food asked for
    // counts even while locked. Indexes 0 and 1 follow the order of the columns in the query.
    while (rows.next())
        if (firstLevel || ProgressValue::read(ProgressValue::PV_FLAG, rows, 1) != 0)
            foods.push_back(rows.getStringAtIndex(0));
    if (foods.empty()) {
        Logger::printf(kChannel, Logger::SEVERITY_WARN, "%s: no food unlocked; Tolvek's food is left out\n",
                       mLevelFilePath.c_str());
        return;
    }
    LevelObjectEntry entry;
    entry.name = "TOLVEK_FOOD";
    entry.fileName = "/Objects/" + foods[static_cast<size_t>(Random::index(static_cast<int>(foods.size())))] + ".hs";
    entry.position = mRoomPosition + RururuvoConstants::TOLVEK_FOOD_OFFSET;
    entry.angle = 0.0f;
    const float scale = std::fabs(mCellSize);
    entry.scale = Vector2(scale, scale);
    // Until algae hiders are built the food is a plain object.
    const ObjectKind* kind = ObjectKinds::find("algaehider");
    InteractiveObject* food = kind ? kind->create(*this, entry)
                                   : new InteractiveObject(entry.position, entry.angle, entry.scale, true, false);
    if (!food)
        return;
    _startObjectLoad(food, entry, kind);
    mObjects.push_back(food);
    if (mLevelLinks)
        mLevelLinks->names[entry.name] = food;
    // A second pointer to an object that mObjects owns; it does not keep the food alive.
    mTolvekFood = food;
}

void World::_tolvekChompAnimationCallback(void* parameters)
{
    const auto* event = static_cast<const Torvane::AnimationEventParameters*>(parameters);
    if (!event || event->type != Torvane::AET_MARKER || event->value != 0)
        return;
    InteractiveObject* food = mTolvekFood;
    // The food may have been deleted by then, so its address is looked up among the live objects
    // before anything is read through it.
    if (!food || std::find(mObjects.begin(), mObjects.end(), food) == mObjects.end())
        return;
    if (mEffectParticles) {
        const Vector2 at = food->getWorldPosition();
        for (int i = 0; i < kCrumbCount; ++i) {
            const float dx = Random::range(-0.1f, 0.1f);
            const float dy = Random::range(-0.1f, 0.1f);
            const float angle = static_cast<float>(Random::index(360)) * kDegreesToRadians;
            const float size = Random::range(0.5f, 1.0f);
            const float lifetime = Random::range(0.9f, 1.1f);
            int index = -1;
            mEffectParticles->addParticle(1.0f, at, at + Vector2(dx, dy), angle, Vector2(size, size), Vector2(0, 0),
                                          Vector2(0, 0), lifetime, 0.0f, kCrumbTexture, index);
        }
    }
    // The frame deletes it; this call runs inside the character's update.
    food->mRemoveMe = true;
    // With the pointer cleared, another marker from the same animation returns early, so the food
    // is eaten once.
    mTolvekFood = nullptr;
}

} // namespace Rururuvo
