/*
 * Turns the names by which level entries refer to one another into live connections between
 * objects. Recording stores only names in mLevelLinks, so a target may come later in the file than
 * the entry that mentions it; resolving looks both ends up by name and therefore has to run after
 * the entries are read. What an object can do is asked through its ObjectKind, whose function
 * members may be null, so they are tested before a call. A named link that does not fit is logged
 * and skipped, and the remaining ones still connect. Along the way, the fluids that converters and
 * touch spouts can supply are flagged per fluid type.
 */
#include "World/WorldLevelLinks.h"

#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectKinds.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Logger;

const char* const kChannel = "World";
const char* const kShowerHeadName = "POBBLE_SPOUT";
const char* const kVacuumTubeFile = "/Objects/fan_vacuum_tube.hs";

// The pair (-1, -1) is the mark for "no room", which loadLevel sets before a level is read. Both
// coordinates must match, so a room at (-1, 5) still counts as one.
bool hasRoom(const Torvane::Vector2& room) { return !(room.x == -1.0f && room.y == -1.0f); }

std::string lowerCased(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 may become.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const Torvane::Property* numbered(const Torvane::PropertyList& list, const char* key, int number)
{
    // The number is appended directly: "ConnectedSpout" with 2 looks up "ConnectedSpout2". Callers
    // take a null result as the end of a series or as an absent option.
    return list.getValueForKey(key + std::to_string(number));
}

} // namespace

// Copies the links of one entry into the tables without looking up any object. mLevelLinks must be
// set, since it is dereferenced unchecked. Targets are kept as plain names even if nothing by that
// name turns up later; the resolve methods deal with that.
void World::_recordLinks(const LevelObjectEntry& entry, const std::string& type)
{
    LevelLinks& links = *mLevelLinks;
    const Torvane::PropertyList& list = entry.properties;
    // Each series stops at its first missing number.
    for (int i = 0;; ++i) {
        // With ConnectedSpout0 and ConnectedSpout2 but no ConnectedSpout1, only the first is
        // recorded. Numbering has to start at 0 and have no gaps.
        const Torvane::Property* target = numbered(list, "ConnectedSpout", i);
        if (!target)
            break;
        // Probability 1 and port 0 hold unless the properties with the same number override them,
        // so ConnectedSpoutProbability1 affects ConnectedSpout1 alone.
        WorldSpoutConnection connection{target->asString(), 1.0f, 0};
        if (const Torvane::Property* probability = numbered(list, "ConnectedSpoutProbability", i))
            connection.mProbability = probability->asFloat();
        if (const Torvane::Property* port = numbered(list, "ConnectedYSwitchPort", i)) {
            const std::string word = port->asString();
            // The match is case-sensitive; any other word gives port 0, the same as leaving the
            // property out.
            connection.mPort = word == "left" ? 1 : word == "right" ? 2 : 0;
        }
        links.spouts.emplace(entry.name, connection);
    }
    for (int i = 0;; ++i) {
        const Torvane::Property* target = numbered(list, "ConnectedObject", i);
        if (!target)
            break;
        links.switches.emplace(entry.name, target->asString());
    }
    if (const Torvane::Property* converter = list.getValueForKey("ConnectedConverter"))
        links.converters.emplace(entry.name, converter->asString());
    // This key has no number and is separate from the ConnectedSpout0 series above. It counts only
    // for fans and water balloons; on other types it is ignored.
    if (const Torvane::Property* spout = list.getValueForKey("ConnectedSpout")) {
        if (type == "fan")
            links.fans.emplace(entry.name, spout->asString());
        else if (type == "waterballoon")
            links.balloons.emplace(entry.name, spout->asString());
    }
}

// Tries to use an entry as a stop or target for a duck that already exists, and returns true when
// it was used up that way. False tells the caller that the entry was not consumed: in editor mode,
// for other star types, and when no earlier object takes it. Because mObjects is searched for that
// duck, the duck has to be in the list before its stops are handled.
bool World::_placeTeleportStop(const LevelObjectEntry& entry)
{
    const Torvane::PropertyList& list = entry.properties;
    const Torvane::Property* starType = list.getValueForKey("StarType");
    if (mEditorMode || !starType || lowerCased(starType->asString()) != "teleport")
        return false;
    int id = 0;
    // The values given here stay in force for properties the entry lacks, and a missing TeleportID
    // means id 0.
    TeleportStop stop{entry.position, 4.0f, 0.0f, InteractiveObject::ME_OUT, true, false};
    if (const Torvane::Property* p = list.getValueForKey("TeleportID"))
        id = p->asInt();
    if (const Torvane::Property* p = list.getValueForKey("TeleportWaitTime"))
        stop.waitTime = p->asFloat();
    if (const Torvane::Property* p = list.getValueForKey("TeleportMoveTime"))
        stop.moveTime = p->asFloat();
    if (const Torvane::Property* p = list.getValueForKey("CutsRock"))
        stop.cutsRock = p->asInt() != 0;
    if (const Torvane::Property* p = list.getValueForKey("TeleportMoveEase"))
        stop.ease = InteractiveObject::strToMoveEase(p->asString());
    if (const Torvane::Property* p = list.getValueForKey("Burst"))
        stop.burst = p->asInt() != 0;

    for (InteractiveObject* object : mObjects) {
        if (object->mObjectType != InteractiveObject::OT_STARSEED)
            continue;
        const ObjectKind* kind = _kindOf(object);
        // A kind without a starType function yields 0, which matches neither case below, so the
        // later uses of kind are reached only when it is not null.
        const int type = kind && kind->starType ? kind->starType(object) : 0;
        // Ids pair stops with their duck: a stop with id 2 passes over a duck with id 1 and goes
        // to the first one with id 2. The stop counts as used even if the kind has no
        // addTeleportStop.
        if (type == 3 && kind->teleportID && kind->teleportID(object) == id) {
            if (kind->addTeleportStop)
                kind->addTeleportStop(object, stop);
            return true;
        }
        // A type 2 seed takes the position whatever the id. Whichever fitting object comes first
        // in mObjects ends the search, so list order decides between the two cases.
        if (type == 2) {
            mBabyDuckTarget = entry.position;
            return true;
        }
    }
    // The first entry of a loop is the teleporting duck itself.
    return false;
}

// Builds the shower head as an ordinary spout from a made-up level entry, placed relative to
// mRoomPosition, which must therefore be known. Returns null, with nothing registered, if the
// spout kind is missing or creation fails.
InteractiveObject* World::_createShowerHead(bool tolvek)
{
    const ObjectKind* spout = ObjectKinds::find("spout");
    if (!spout) {
        Logger::printf(kChannel, Logger::SEVERITY_WARN, "%s: no spout kind for the shower head; none placed\n",
                       mLevelFilePath.c_str());
        return nullptr;
    }
    LevelObjectEntry entry;
    entry.name = kShowerHeadName;
    entry.fileName = tolvek ? "/Objects/shower_head_tolvek.hs" : "/Objects/pobble_shower_head.hs";
    entry.position = mRoomPosition + (tolvek ? RururuvoConstants::TOLVEK_SPOUT_OFFSET
                                             : RururuvoConstants::POBBLE_SPOUT_OFFSET);
    entry.angle = 0.0f;
    // The absolute value keeps the scale positive when the cell size is negative.
    const float scale = std::fabs(mCellSize);
    entry.scale = Torvane::Vector2(scale, scale);
    InteractiveObject* head = spout->create(*this, entry);
    if (!head)
        return nullptr;
    _startObjectLoad(head, entry, spout);
    mObjects.push_back(head);
    // Registering the name lets the caller's next lookup of the shower head succeed, and setting
    // showerHead stops later links from creating another. Without link tables the head is still
    // created and listed in mObjects.
    if (mLevelLinks) {
        mLevelLinks->names[kShowerHeadName] = head;
        mLevelLinks->showerHead = head;
    }
    return head;
}

// Connects spout pairs, creating the shower head on demand, and works out which end of a goal link
// is the drain. Creation adds to names and not to spouts, so the loop's iteration stays valid.
void World::_resolveSpoutLinks()
{
    LevelLinks& links = *mLevelLinks;
    for (const auto& link : links.spouts) {
        const std::string& key = link.first;
        const std::string& target = link.second.mSpoutName;
        if (hasRoom(mRoomPosition) && !links.showerHead && (key == kShowerHeadName || target == kShowerHeadName)) {
            // The object at the other end of the link chooses the look: a goal preset of "Tolvek"
            // there gives the Tolvek head, and anything else, including an end that is not found,
            // gives the Pobble one.
            InteractiveObject* other = links.find(key == kShowerHeadName ? target : key);
            const ObjectKind* otherKind = other ? _kindOf(other) : nullptr;
            const bool tolvek = otherKind && otherKind->goalPreset && otherKind->goalPreset(other) == "Tolvek";
            _createShowerHead(tolvek);
        }
        // Looked up only now, because the shower head may have been added to the names just above.
        InteractiveObject* carrier = links.find(key);
        InteractiveObject* receiver = links.find(target);
        const ObjectKind* carrierKind = carrier ? _kindOf(carrier) : nullptr;
        if (!receiver || !carrierKind || !carrierKind->connectSpout) {
            Logger::printf(kChannel, Logger::SEVERITY_WARN, "%s: spout link %s -> %s names no spout; skipped\n",
                           mLevelFilePath.c_str(), key.c_str(), target.c_str());
            continue;
        }
        carrierKind->connectSpout(carrier, receiver, link.second.mProbability, link.second.mPort);

        const ObjectKind* receiverKind = _kindOf(receiver);
        InteractiveObject* drain = nullptr;
        // The drain is the end opposite the goal, and the receiver is tested first, so if both
        // ends are goals the carrier becomes the drain. mCharacterName is overwritten by each goal
        // link, leaving the last one in key order.
        if (receiverKind && receiverKind->isGoal && receiverKind->isGoal(receiver)) {
            drain = carrier;
            mCharacterName = receiverKind->goalPreset ? receiverKind->goalPreset(receiver) : std::string();
        } else if (carrierKind->isGoal && carrierKind->isGoal(carrier)) {
            drain = receiver;
            mCharacterName = carrierKind->goalPreset ? carrierKind->goalPreset(carrier) : std::string();
        }
        const ObjectKind* drainKind = drain ? _kindOf(drain) : nullptr;
        if (drainKind && drainKind->makeGoalDrain)
            drainKind->makeGoalDrain(*this, drain);
        else if (drain)
            Logger::printf(kChannel, Logger::SEVERITY_WARN, "%s: goal drain %s is no spout; not counted\n",
                           mLevelFilePath.c_str(), drain->getName());
    }
}

void World::_collectTouchSpoutFluids()
{
    for (InteractiveObject* object : mObjects) {
        const ObjectKind* kind = _kindOf(object);
        // A kind without the function gives -1, which the range check drops along with any number
        // that would index past the flag array.
        const int fluid = kind && kind->endlessTouchFluid ? kind->endlessTouchFluid(object) : -1;
        if (fluid >= 0 && fluid < RururuvoConstants::NUM_FLUID_TYPES)
            mTouchSpoutFluids[static_cast<size_t>(fluid)] = 1;
    }
}

// Resolves the remaining tables. Each lookup can give null for an unknown name, so both ends and
// the needed kind function are checked before connecting.
void World::_resolveObjectLinks()
{
    LevelLinks& links = *mLevelLinks;
    auto skipped = [this](const char* what, const std::string& key, const std::string& target) {
        Logger::printf(kChannel, Logger::SEVERITY_WARN, "%s: %s link %s -> %s does not fit; skipped\n",
                       mLevelFilePath.c_str(), what, key.c_str(), target.c_str());
    };
    for (const auto& link : links.switches) {
        InteractiveObject* carrier = links.find(link.first);
        InteractiveObject* driven = links.find(link.second);
        const ObjectKind* kind = carrier ? _kindOf(carrier) : nullptr;
        if (driven && kind && kind->connectObject)
            kind->connectObject(carrier, driven);
        else
            skipped("switch", link.first, link.second);
    }
    for (const auto& link : links.converters) {
        InteractiveObject* spout = links.find(link.first);
        InteractiveObject* converter = links.find(link.second);
        const ObjectKind* spoutKind = spout ? _kindOf(spout) : nullptr;
        const ObjectKind* converterKind = converter ? _kindOf(converter) : nullptr;
        // Both ends are checked before any flag is set, so a rejected link leaves no converter
        // fluids marked.
        if (!spoutKind || !spoutKind->connectConverter || !converterKind || !converterKind->producibleFluids) {
            skipped("converter", link.first, link.second);
            continue;
        }
        for (int fluid : converterKind->producibleFluids(converter))
            if (fluid >= 0 && fluid < RururuvoConstants::NUM_FLUID_TYPES)
                mConverterFluids[static_cast<size_t>(fluid)] = 1;
        spoutKind->connectConverter(spout, converter);
    }
    for (const auto& link : links.balloons) {
        InteractiveObject* balloon = links.find(link.first);
        InteractiveObject* spout = links.find(link.second);
        const ObjectKind* kind = balloon ? _kindOf(balloon) : nullptr;
        if (spout && kind && kind->attachToSpout)
            kind->attachToSpout(balloon, spout);
        else
            skipped("balloon", link.first, link.second);
    }
    for (const auto& link : links.fans) {
        InteractiveObject* fan = links.find(link.first);
        InteractiveObject* drain = links.find(link.second);
        const ObjectKind* kind = fan ? _kindOf(fan) : nullptr;
        if (drain && kind && kind->connectDrain)
            kind->connectDrain(fan, drain);
        else
            skipped("fan", link.first, link.second);
    }
}

// Pairs vacuum fans with tube objects by overlap instead of by name. The bounding boxes are read
// as they stand, so they must be up to date before this runs. A tube that overlaps two fans is
// connected to both, since nothing here ends the search early.
void World::_connectVacuumPumps()
{
    for (InteractiveObject* fan : mObjects) {
        const ObjectKind* kind = _kindOf(fan);
        if (!kind || !kind->isVacuumFan || !kind->connectPump || !kind->isVacuumFan(fan))
            continue;
        for (InteractiveObject* pump : mObjects) {
            if (pump == fan || pump->mFileName != kVacuumTubeFile || !pump->mAABB.intersects(fan->mAABB))
                continue;
            kind->connectPump(fan, pump);
            pump->mParentName.clear();
        }
    }
}

} // namespace Rururuvo
