/*
 * Edits the material grid around objects and moves what belongs to the room. The grid methods do
 * nothing until the grids they need exist, and both work from an object's current transform or
 * shape. Moving the room carries along the shower head, found by name, and the character.
 */
#include "World/World.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Interactive/InteractiveObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Rururuvo {

namespace {

const char* const kShowerHeadName = "POBBLE_SPOUT";

} // namespace

void World::_cutHoleAhead(InteractiveObject* object, float lengths, float radius)
{
    if (!mMaterialGrid)
        return;
    // Adding a quarter turn makes angle 0 point along (0, 1). With scale length 2 and lengths 1.5,
    // the centre lies 3 units that way.
    const float angle = object->getLocalAngle() + 1.5707963f;
    const float length = object->getWorldScale().length();
    const Torvane::Vector2 at =
        object->getWorldPosition() + Torvane::Vector2(std::cos(angle), std::sin(angle)) * (lengths * length);
    // Equal end points reduce the capsule to a circle.
    _clearMaterialInCapsule(at, at, radius, {RururuvoConstants::MT_DIRT}, false, false, true);
}

void World::_fillMaterialGridUsingObjectShape(InteractiveObject* object, RururuvoConstants::MaterialType material,
                                              bool overwrite)
{
    if (!mGrid || !mMaterialGrid)
        return;
    object->updateShapes();
    const GridCell a = mGrid->getCellForPos(object->mAABB.Min);
    const GridCell b = mGrid->getCellForPos(object->mAABB.Max);
    // Min and max are needed because the box's lower corner may map to the higher cell index.
    for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) {
        for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) {
            MaterialInfo& info = mMaterialGrid->at(x, y);
            int shape = -1;
            if ((!overwrite && info.material != RururuvoConstants::MT_EMPTY) ||
                !object->contains(mGrid->getCellPos(GridCell(x, y)), shape))
                continue;
            // Dots are keyed by cell, so they must go with the material they belonged to.
            mAlgaeDots.erase(GridCell(x, y));
            mCoalDots.erase(GridCell(x, y));
            info.material = static_cast<uint8_t>(material);
            info.algaeGrowth = 0;
        }
    }
}

void World::setRoomPosition(const Torvane::Vector2& position)
{
    mRoomPosition = position;
    for (InteractiveObject* object : mObjects)
        if (std::strcmp(object->getName(), kShowerHeadName) == 0)
            object->setLocalPosition(position + RururuvoConstants::POBBLE_SPOUT_OFFSET);
    if (mCharacter)
        mCharacter->setPosition(position + RururuvoConstants::POBBLE_OFFSET);
}

} // namespace Rururuvo
