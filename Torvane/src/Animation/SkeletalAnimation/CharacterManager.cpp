/*
 * Provides a process-wide registry that creates, finds and deletes skeleton actors by integer id.
 * The instance is made on first use and owns its actors; reset deletes both, and a later
 * getInstancePtr makes a fresh one.
 */
#include "Animation/SkeletalAnimation/CharacterManager.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"

#include <cstdlib>

namespace Torvane {

CharacterManager* CharacterManager::sInstance = nullptr;

CharacterManager* CharacterManager::getInstancePtr()
{
    if (!sInstance) {
        static bool sExitHookInstalled = false;
        // The hook is installed once, although after a reset this branch runs again.
        if (!sExitHookInstalled) {
            std::atexit(&CharacterManager::reset);
            sExitHookInstalled = true;
        }
        sInstance = new CharacterManager();
    }
    return sInstance;
}

void CharacterManager::reset()
{
    delete sInstance;
    sInstance = nullptr;
}

CharacterManager::~CharacterManager()
{
    for (auto& entry : mActors)
        delete entry.second;
}

SkeletonActor* CharacterManager::createSkeletonActorWithID(int id)
{
    // An id in use yields null instead of replacing the actor, whose pointer callers may still
    // hold.
    if (mActors.count(id))
        return nullptr;
    SkeletonActor* actor = new SkeletonActor();
    mActors[id] = actor;
    return actor;
}

SkeletonActor* CharacterManager::getSkeletonActorWithID(int id) const
{
    const auto found = mActors.find(id);
    return found == mActors.end() ? nullptr : found->second;
}

bool CharacterManager::removeSkeletonActorWithID(int id)
{
    const auto found = mActors.find(id);
    if (found == mActors.end())
        return false;
    delete found->second;
    mActors.erase(found);
    return true;
}

} // namespace Torvane
