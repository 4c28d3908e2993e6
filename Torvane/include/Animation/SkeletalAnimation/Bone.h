#pragma once

#include "SceneGraph/Node.h"

#include <string>

namespace Torvane {

class Skeleton;

// A node of a skeleton's bone tree; sprites hang below bones.
class Bone : public Node {
public:
    // The node id of bones built from skeleton files.
    static constexpr int BONE_NODE_ID = 2;

    Bone(const std::string& name, int id);
    ~Bone() override;

    void setSkeleton(Skeleton* skeleton) { mSkeleton = skeleton; }
    Skeleton* getSkeleton() const { return mSkeleton; }

private:
    Skeleton* mSkeleton;
};

} // namespace Torvane
