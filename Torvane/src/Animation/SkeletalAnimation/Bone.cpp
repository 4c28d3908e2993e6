/*
 * Constructs a bone as a Node with no skeleton; Skeleton links it when registering it.
 */
#include "Animation/SkeletalAnimation/Bone.h"

namespace Torvane {

Bone::Bone(const std::string& name, int id) : Node(name, id), mSkeleton(nullptr) {}

Bone::~Bone() {}

} // namespace Torvane
