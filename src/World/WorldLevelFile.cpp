/*
 * Builds a level from its XML file. loadLevelMetaFileCallback takes the file's buffer,
 * _readLevelFile walks the elements, and _readLevelObject makes the objects and starts their
 * loads; parents are joined once the whole file is read. A finished load comes back through
 * interactiveObjectLoaded, which cuts terrain, runs hooks of the object's kind and lowers
 * mPendingLoads. That counter ties the two halves together, so each start needs its matching
 * decrement. mLevelLinks points at a local of _readLevelFile and is valid just while that runs,
 * and values that had to be refused collect in mLoadLosses.
 */
#include "World/WorldLevelLinks.h"

#include "Game/GameSettings.h"
#include "Interactive/ContentNumbers.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectKinds.h"
#include "IO/FileManager.h"
#include "IO/XML/XML.h"
#include "Utilities/Logger.h"
#include "Utilities/NumberText.h"
#include "World/GameState.h"
#include "World/LevelCellText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

namespace Rururuvo {

namespace {

using Torvane::Logger;

const char* const kChannel = "World";
// Marks a room that is not set. The test is exact, so a level that places its room at (-1, -1)
// counts as having none.
const Torvane::Vector2 kNoRoom(-1.0f, -1.0f);

std::string lowerCased(std::string text)
{
    // tolower is undefined for negative values other than EOF, so bytes above 127 must pass
    // through unsigned char first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isBabyDuck(const Torvane::PropertyList& properties)
{
    const Torvane::Property* kind = properties.getValueForKey("StarType");
    return kind && lowerCased(kind->asString()) == "baby";
}

bool isRoomUnset(const Torvane::Vector2& room) { return room.x == kNoRoom.x && room.y == kNoRoom.y; }

} // namespace

void World::_refuseLevelValue(const std::string& loss, const char* consequence)
{
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: %s; %s\n", mLevelFilePath.c_str(), loss.c_str(),
                   consequence);
    mLoadLosses.push_back(loss);
}

// A cell must name a place a level position can be: its centre is held to
// the rule AbsoluteLocation is held to.
bool World::_readCell(const std::string& text, const std::string& what, const char* consequence, GridCell& cell)
{
    // Without a grid there is no centre to check, and a cell that parses is accepted. After false,
    // cell may already be written, so callers must not use it.
    if (parseLevelCell(text, cell) && (!mGrid || ContentNumbers::isUsable(mGrid->getCellPos(cell))))
        return true;
    _refuseLevelValue(what + " \"" + text + "\" is no cell \"column,row\" in range", consequence);
    return false;
}

// found says whether the element is a location at all, not whether its value was good: a refused
// value still sets it and yields (0, 0), so the caller places its object there. Without a grid a
// GridLocation also yields (0, 0).
Torvane::Vector2 World::_readLocation(xmlNode* element, const std::string& owner, bool& found)
{
    found = false;
    std::string value;
    if (Torvane::XML::isElement(element, "GridLocation")) {
        found = true;
        Torvane::XML::readAttribute(element, "value", value);
        GridCell cell;
        if (!_readCell(value, owner + ": GridLocation", "(0, 0) used", cell) || !mGrid)
            return Torvane::Vector2(0.0f, 0.0f);
        return mGrid->getCellPos(cell);
    }
    if (Torvane::XML::isElement(element, "AbsoluteLocation")) {
        found = true;
        Torvane::XML::readAttribute(element, "value", value);
        float xy[2] = {0.0f, 0.0f};
        if (Torvane::NumberText::scanFloats(value.c_str(), xy, 2) == 2 &&
            ContentNumbers::isUsable(Torvane::Vector2(xy[0], xy[1])))
            return Torvane::Vector2(xy[0], xy[1]);
        _refuseLevelValue(owner + ": AbsoluteLocation \"" + value + "\" is no pair of numbers in range",
                          "(0, 0) used");
        return Torvane::Vector2(0.0f, 0.0f);
    }
    return Torvane::Vector2(0.0f, 0.0f);
}

// mPlatinumType is a set of bits: an object with both belongs to both modes, and one with neither
// shows up in the editor alone.
bool World::_belongsToPlayMode(const InteractiveObject* object) const
{
    if (mEditorMode)
        return true;
    if (mDuckLock || GameSettings::currentStoryline == 3)
        return (object->mPlatinumType & InteractiveObject::PT_PLATINUM) != 0;
    return (object->mPlatinumType & InteractiveObject::PT_NORMAL) != 0;
}

void World::loadLevelMetaFileCallback(void* parameters)
{
    const auto* read = static_cast<Torvane::FileManager::ReadFileCallbackParameters*>(parameters);
    // Takes over the buffer, which is freed on each way out. A null read gives a null buffer,
    // which _readLevelFile turns into mLoadFailed.
    std::unique_ptr<char[]> buffer(read ? read->buffer : nullptr);
    // The file counts as a load of its own. An object that finishes while the rest is still being
    // read takes the count from 2 back to 1, so it cannot reach zero early.
    mPendingLoads = 1;
    _readLevelFile(buffer.get(), buffer ? read->length : 0);
    mPendingLoads -= 1;
    // Waits for the whole file, because a child may come before its parent in it.
    _setupObjectParents();
    // A level without its file has no goals, and a tracker without goals
    // would call it won at once: the screen is told instead.
    if (mLoadFailed) {
        _reportLoaded();
        return;
    }
    loadLevelPart2();
}

void World::_readLevelFile(char* data, unsigned long length)
{
    xmlDoc* doc = nullptr;
    xmlNode* root = data ? Torvane::XML::loadDocMemory(data, length, "Objects", doc, mLevelFilePath) : nullptr;
    // A failed read does not return here: the loop below finds no elements, but the lists are
    // still cleared and the goal tracker still gets its init.
    if (!root) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: level file %s; the level does not load\n",
                       mLevelFilePath.c_str(),
                       !data ? "missing or not readable" : length == 0 ? "empty" : "not a level document");
        mLoadFailed = true;
    }
    mGoalDrains.clear();
    mStars.clear();
    mSpecialDucks.clear();
    mCharacterName.clear();
    mTolvekFood = nullptr;
    // A world that loads another level starts without the last one's character.
    _detachCharacter();
    LevelLinks links;
    // _readLevelObject writes through this pointer, so it must run between here and the reset at
    // the end.
    mLevelLinks = &links;
    mLoadLosses.clear();

    for (xmlNode* child = root ? root->children : nullptr; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (Torvane::XML::isElement(child, "Object")) {
            // Counts dropped entries too, and comparing before the increment logs just once: with
            // a cap of 3 the fourth object finds 3 == 3, raises entries to 4 and is left out, and
            // the fifth no longer matches.
            if (links.entries++ == MAX_LEVEL_OBJECTS)
                Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                               "%s: more than %d objects; the rest are dropped\n", mLevelFilePath.c_str(),
                               MAX_LEVEL_OBJECTS);
            if (links.entries <= MAX_LEVEL_OBJECTS)
                _readLevelObject(child);
        } else if (Torvane::XML::isElement(child, "Room")) {
            for (xmlNode* location = child->children; location != nullptr; location = location->next) {
                bool found = false;
                const Torvane::Vector2 position = _readLocation(location, "the room", found);
                // The first location wins, since later ones find the room set. For an object the
                // last one wins.
                if (found && isRoomUnset(mRoomPosition))
                    mRoomPosition = position;
            }
        } else if (Torvane::XML::isElement(child, "Region")) {
            RegionInfo region;
            std::string corner;
            // A corner that is absent keeps the region's default; one that is there but cannot be
            // read drops the region.
            if (Torvane::XML::readAttribute(child, "tlCell", corner) &&
                !_readCell(corner, "Region tlCell", "region skipped", region.mTopLeft))
                continue;
            if (Torvane::XML::readAttribute(child, "brCell", corner) &&
                !_readCell(corner, "Region brCell", "region skipped", region.mBottomRight))
                continue;
            for (xmlNode* properties = child->children; properties != nullptr; properties = properties->next)
                if (Torvane::XML::isElement(properties, "Properties"))
                    _readProperties(properties, region.mProperties, "a region");
            _dropUnusable(region.mProperties, "a region");
            mRegions.push_back(region);
        } else if (Torvane::XML::isElement(child, "Properties")) {
            _readProperties(child, mLevelProperties, "the level's properties");
            _dropUnusable(mLevelProperties, "the level's properties");
            if (const Torvane::Property* bonus = mLevelProperties.getValueForKey("BonusLevel"))
                mBonusLevel = bonus->asInt() == 1;
            // MysteryLevel decides both flags when present: 1 sets both, and another value clears
            // both, whatever BonusLevel said.
            if (const Torvane::Property* mystery = mLevelProperties.getValueForKey("MysteryLevel")) {
                mMysteryLevel = mystery->asInt() == 1;
                mBonusLevel = mMysteryLevel;
            }
        } else {
            mLoadLosses.push_back(std::string("element ") + reinterpret_cast<const char*>(child->name) +
                                  " is not read");
        }
    }
    if (links.entries > MAX_LEVEL_OBJECTS)
        mLoadLosses.push_back(std::to_string(links.entries - MAX_LEVEL_OBJECTS) + " objects over the cap of " +
                              std::to_string(MAX_LEVEL_OBJECTS) + " dropped");
    if (doc)
        xmlFreeDoc(doc);
    if (links.ducks > MAX_LEVEL_STARS)
        Logger::printf(kChannel, Logger::SEVERITY_WARN,
                       "%s: places %d ducks; a level gives at most %d stars whatever it places\n",
                       mLevelFilePath.c_str(), links.ducks, MAX_LEVEL_STARS);
    // This has to wait until the loop is over, since the level's Properties may follow the Room
    // element. Clearing the room also keeps the shower head below from being made.
    if (mBonusLevel) {
        mCharacter = nullptr;
        mRoomPosition = kNoRoom;
    }
    _resolveSpoutLinks();
    _collectTouchSpoutFluids();
    if (!isRoomUnset(mRoomPosition) && !links.showerHead)
        _createShowerHead(false);
    _createCharacters();
    _resolveObjectLinks();
    _applyRegions();
    _connectVacuumPumps();
    // Without a drain the level is played for its ducks alone, so the preset is used instead of
    // the character's name.
    if (mGoalDrains.empty())
        mGameState->init(GameState::PRESET_DUCKS_ONLY, mGoalDrains, mStars);
    else
        mGameState->init(mCharacterName, mGoalDrains, mStars);
    mLevelLinks = nullptr;
    // With no drain and no duck of this play mode there is nothing to win:
    // the goal tracker never calls such a level won. The editor opens one to
    // be worked on.
    if (!mLoadFailed && !mEditorMode && mGoalDrains.empty() && mGameState->getNumSecondaryGoals() == 0)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "%s: the level has no goal (no goal drain and no duck to fill); it cannot be won\n",
                       mLevelFilePath.c_str());
}

void World::_dropUnusable(Torvane::PropertyList& properties, const std::string& where)
{
    for (const auto& dropped : ContentNumbers::dropUnusable(properties, mLevelFilePath + " " + where))
        mLoadLosses.push_back(where + ": property " + dropped.first + " value \"" + dropped.second.asString() +
                              "\" is out of range");
}

void World::_readProperties(xmlNode* element, Torvane::PropertyList& properties, const std::string& where)
{
    const int skipped = Torvane::XML::parsePropertyList(element, properties);
    if (skipped > 0)
        mLoadLosses.push_back(where + ": " + std::to_string(skipped) + " Property elements without name or value");
}

void World::_readLevelObject(xmlNode* element)
{
    LevelObjectEntry entry;
    // Unnamed objects are numbered by the objects kept so far.
    entry.name = std::to_string(mObjects.size());
    Torvane::XML::readAttribute(element, "name", entry.name);
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        bool found = false;
        const Torvane::Vector2 position = _readLocation(child, "object " + entry.name, found);
        if (found)
            entry.position = position;
        else if (Torvane::XML::isElement(child, "Properties"))
            _readProperties(child, entry.properties, "object " + entry.name);
    }
    _dropUnusable(entry.properties, "object " + entry.name);
    std::string type;
    if (const Torvane::Property* typeValue = entry.properties.getValueForKey("Type"))
        type = lowerCased(typeValue->asString());
    if (const Torvane::Property* file = entry.properties.getValueForKey("Filename"))
        entry.fileName = file->asString();
    // Requirement words swap the duck's look, in this order.
    if (mDuckSets[0] && entry.fileName == "/Objects/star.hs")
        entry.fileName = "/Objects/star_poison.hs";
    // The swaps chain: with all three flags set, star.hs becomes star_poison.hs, then star.hs
    // again, and ends as star_halloween.hs. With the first and third alone it stays
    // star_poison.hs.
    if (mDuckSets[1] && entry.fileName == "/Objects/star_poison.hs")
        entry.fileName = "/Objects/star.hs";
    if (mDuckSets[2] && entry.fileName == "/Objects/star.hs")
        entry.fileName = "/Objects/star_halloween.hs";
    entry.angle = 0.0f;
    if (const Torvane::Property* angle = entry.properties.getValueForKey("Angle"))
        entry.angle = angle->asFloat() * InteractiveObject::DEGREES_TO_RADIANS;
    const float scale = std::fabs(mCellSize);
    entry.scale = Torvane::Vector2(scale, scale);

    const ObjectKind* kind = nullptr;
    // A known kind word without an entry is skipped and noted as a loss. A word that is no kind
    // word at all falls through and makes a plain InteractiveObject.
    if (ObjectKinds::isKindWord(type)) {
        kind = ObjectKinds::find(type);
        if (!kind) {
            Logger::printf(kChannel, Logger::SEVERITY_WARN, "%s: object type %s is not available; skipped\n",
                           mLevelFilePath.c_str(), type.c_str());
            mLoadLosses.push_back("object " + entry.name + ": type " + type + " is not available");
            return;
        }
    }
    if (type == "star" && _placeTeleportStop(entry))
        return;
    InteractiveObject* object = kind ? kind->create(*this, entry)
                                     : new InteractiveObject(entry.position, entry.angle, entry.scale, true, false);
    if (!object) {
        mLoadLosses.push_back("object " + entry.name + " could not be made");
        return;
    }
    // The load starts before the play mode is tested, so it is counted in mPendingLoads even for
    // an object that is then dropped.
    _startObjectLoad(object, entry, kind);

    if (_belongsToPlayMode(object)) {
        mObjects.push_back(object);
        if (type == "star" && !isBabyDuck(entry.properties))
            mLevelLinks->ducks += 1;
        mLevelLinks->names[object->getName()] = object;
        _recordLinks(entry, type);
        if (kind && kind->recordLinks)
            kind->recordLinks(*this, object, entry);
        return;
    }
    // With its entry gone, a late callback finds no kind for the object and merely lowers the
    // count.
    mObjectKinds.erase(object);
    if (kind && kind->dropped)
        kind->dropped(*this, object);
    // A file still on its way will call back into the object: it is parked
    // until the level's objects go.
    if (object->mPendingLoads > 0)
        mDroppedObjects.push_back(object);
    else
        delete object;
}

void World::_startObjectLoad(InteractiveObject* object, const LevelObjectEntry& entry, const ObjectKind* kind)
{
    // All of this comes before init, because the callback may arrive while init is still running:
    // it looks up the kind and lowers a count that must already include this load.
    mPendingLoads += 1;
    object->setName(entry.name);
    object->mWorld = this;
    mObjectKinds[object] = kind;
    object->init(entry.fileName, entry.properties,
                 Torvane::static_pointer_cast<Torvane::Callback>(Torvane::SharedPtr<Torvane::MemberCallback<World>>(
                     new Torvane::MemberCallback<World>(this, &World::interactiveObjectLoaded))));
}

// Null has two meanings: the object is not registered, or it is a plain InteractiveObject that was
// registered without a kind.
const ObjectKind* World::_kindOf(const InteractiveObject* object) const
{
    auto found = mObjectKinds.find(object);
    return found == mObjectKinds.end() ? nullptr : found->second;
}

void World::interactiveObjectLoaded(void* parameters)
{
    auto* object = static_cast<InteractiveObject*>(parameters);
    auto kind = object ? mObjectKinds.find(object) : mObjectKinds.end();
    // Objects the play mode drops take no part in the level: no cuts, no
    // flags, no lists.
    if (kind != mObjectKinds.end() && _belongsToPlayMode(object)) {
        const ObjectKind* k = kind->second;
        const std::string& file = object->mFileName;
        // These four drain and pipe files take a branch of their own, where the hole is cut and
        // the kind's loaded hook is not run.
        const bool drainPipe = file.find("basic_drain.hs") != std::string::npos ||
                               file.find("broken_pipe.hs") != std::string::npos ||
                               file.find("broken_pipe_tolvek.hs") != std::string::npos ||
                               file.find("mystery_drain.hs") != std::string::npos;
        if (object->mObjectType == InteractiveObject::OT_STARSEED) {
            if (k && k->loaded)
                k->loaded(*this, object);
        } else if (drainPipe) {
            if (k && k->cutsHole && k->cutsHole(object))
                _cutHoleAhead(object, 2.0f, static_cast<float>(RururuvoConstants::DRAIN_CUT_RADIUS));
        } else if (k) {
            // The -1 for a kind without the hook fails the range test, which also guards the index
            // into mOpenSpoutFluids.
            const int open = k->endlessOpenFluid ? k->endlessOpenFluid(object) : -1;
            if (open >= 0 && open < RururuvoConstants::NUM_FLUID_TYPES)
                mOpenSpoutFluids[static_cast<size_t>(open)] = 1;
            if (k->isFlipSwitch && k->isFlipSwitch(object))
                _cutHoleAhead(object, 5.0f, static_cast<float>(RururuvoConstants::SWITCH_CUT_RADIUS));
            if (k->loaded)
                k->loaded(*this, object);
        }
        if (object->mClearMaterialGrid)
            _fillMaterialGridUsingObjectShape(object, RururuvoConstants::MT_ROOM_MARKER, true);
    }
    // Runs for dropped and null objects too, since each start raised the count. It comes after the
    // cuts, so the terrain is open before the last load can complete the level.
    mPendingLoads -= 1;
    _levelDoneLoadingCheck();
}

void World::_applyRegions()
{
    if (!mGrid || !mFluids)
        return;
    const Torvane::Vector2 half(std::fabs(mGrid->cellSize.x) * 0.5f, std::fabs(mGrid->cellSize.y) * 0.5f);
    for (const RegionInfo& region : mRegions) {
        const Torvane::Vector2 topLeft = mGrid->getCellPos(region.mTopLeft);
        const Torvane::Vector2 bottomRight = mGrid->getCellPos(region.mBottomRight);
        // The corners are cell centres, so half a cell on each side covers the whole cells. With
        // cells of size 2 and centres (1, 9) and (5, 3), the box runs from (0, 2) to (6, 10).
        const Torvane::AABB box(Torvane::Vector2(topLeft.x - half.x, bottomRight.y - half.y),
                                Torvane::Vector2(bottomRight.x + half.x, topLeft.y + half.y));
        int fluid = RururuvoConstants::FT_WATER;
        if (const Torvane::Property* type = region.mProperties.getValueForKey("FluidType"))
            fluid = RururuvoConstants::stringToFluidType(type->asString());
        Torvane::Vector2 velocity(0.0f, 0.0f);
        if (const Torvane::Property* v = region.mProperties.getValueForKey("InitialVelocity"))
            velocity = v->asVector2();
        // A region without FluidType is for water; a type outside the table is skipped before it
        // can index a set.
        if (fluid < 0 || fluid >= RururuvoConstants::NUM_FLUID_TYPES)
            continue;
        Torvane::FluidParticleSet* set = mFluids->getParticlesForFluid(fluid);
        // Speed is stored as the last move, so the old position is set one 60th of a second back:
        // a velocity of (6, 0) puts it 0.1 to the left. Where regions of one fluid overlap, the
        // later one wins.
        for (auto& particle : set->mParticles)
            if (particle.mActive && box.contains(particle.mPos))
                particle.mOldPos = particle.mPos - velocity * (1.0f / 60.0f);
    }
}

void World::_setupObjectParents()
{
    for (InteractiveObject* child : mObjects) {
        if (child->mParentName.empty())
            continue;
        InteractiveObject* parent = nullptr;
        // The first other object with the name is taken. Without a match the child stays
        // unparented, with no message.
        for (InteractiveObject* candidate : mObjects) {
            if (candidate != child && child->mParentName == candidate->getName()) {
                parent = candidate;
                break;
            }
        }
        if (!parent)
            continue;
        // The child keeps its world transform under its new parent.
        const Torvane::Vector2 p = parent->getWorldPosition();
        const float parentAngle = parent->getWorldAngle();
        const Torvane::Vector2 parentScale = parent->getWorldScale();
        const Torvane::Vector2 c = child->getWorldPosition();
        const float childAngle = child->getWorldAngle();
        const Torvane::Vector2 childScale = child->getWorldScale();
        // Undoes the parent's shift, scale and turn. For a parent at (10, 0) turned 90 degrees
        // counter-clockwise with scale 2, a child at (10, 4) gives (0, 4), then (0, 2), then (2,
        // 0).
        const Torvane::Vector2 local =
            Torvane::Vector2((c.x - p.x) / parentScale.x, (c.y - p.y) / parentScale.y).rotated(-parentAngle);
        // The world values are read before this call, because joining the tree can change what the
        // child's getters return. On failure the local transform is not rewritten.
        if (!parent->addChild(child)) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                           "%s: object %s cannot take %s as its parent: the parents form a cycle; left unparented\n",
                           mLevelFilePath.c_str(), child->getName(), parent->getName());
            continue;
        }
        child->setLocalPosition(local);
        child->setLocalAngle(childAngle - parentAngle);
        child->setLocalScale(childScale / parentScale);
        child->setWorldPosDirty(true);
        child->setWorldScaleDirty(true);
        child->setWorldAngleDirty(true);
    }
}

} // namespace Rururuvo
