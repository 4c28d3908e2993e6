#pragma once

#include <map>

namespace Torvane {

class SkeletonActor;

// The process-wide table of skeleton actors by integer id; it owns them.
class CharacterManager {
public:
    // Created on first use, destroyed when the process exits.
    static CharacterManager* getInstancePtr();
    // Deletes the instance with every actor; for tests and the exit.
    static void reset();

    // A new empty actor under id; null when the id is taken.
    SkeletonActor* createSkeletonActorWithID(int id);
    // Null when no actor has that id.
    SkeletonActor* getSkeletonActorWithID(int id) const;
    // Deletes and forgets the actor; false when there is none.
    bool removeSkeletonActorWithID(int id);

    const std::map<int, SkeletonActor*>& getActors() const { return mActors; }

private:
    CharacterManager() = default;
    ~CharacterManager();
    CharacterManager(const CharacterManager&) = delete;
    CharacterManager& operator=(const CharacterManager&) = delete;

    static CharacterManager* sInstance;

    std::map<int, SkeletonActor*> mActors;
};

} // namespace Torvane
