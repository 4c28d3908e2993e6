/*
 * Builds new objects for the open level and takes them out again. Making one is a two-step path:
 * addObject asks for the file's default properties, and the callback creates the object, enters it
 * in the world and in mObjects, then carries on the placement that is running. Copying
 * (mPlacementMode 3) and track laying (2) share the mPending lists, mPendingIndex and
 * mPendingDone. Both take work still unfinished when addObject returns for a failure, so the
 * callback has to run inside that call. Removal cuts the links to an object first and lets go of
 * the object last.
 */
#include "Editor/Screen_Editor.h"

#include "Editor/EditorLinkRules.h"
#include "Editor/EditorTrackRules.h"
#include "Fluids/Grid.h"
#include "Interactive/Fan.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "Interactive/YSwitch.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Logger;

const char* const kChannel = "Editor";
const Torvane::Vector2 kCopyOffset(4.0f, -4.0f);
const float kPi = 3.1415927f;
// A piece is laid this much shorter than its picture, so neighbours overlap.
const float kTrackOverlap = 0.1f;

// The type is compared with lower-cased text, so an entry spelled with a capital would never
// match. The base name is what stands before the number in the object's name.
struct NewKind {
    const char* type;
    const char* baseName;
};

// In the order they are matched; anything else is a plain object.
const NewKind kNewKinds[] = {
    {"spout", "Spout"},
    {"star", "Ducky"},
    {"bomb", "Bomb"},
    {"switch", "Switch"},
    {"collectible", "Collectible"},
    {"fluidconverter", "FluidConverter"},
    {"yswitch", "YSwitch"},
    {"floater", "Floater"},
    {"waterballoon", "WaterBalloon"},
    {"algaehider", "AlgaeHider"},
    {"fan", "Fan"},
    {"mysterycave", "MysteryCave"},
};

std::string lowerCased(std::string text)
{
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which a plain char can hold outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Guards the cast to Spout in removeObject: a Y switch carries the same converter and spout links
// as a spout.
bool isSpoutLike(const InteractiveObject* object)
{
    return object->mObjectType == InteractiveObject::OT_SPOUT || object->mObjectType == InteractiveObject::OT_YSWITCH;
}

// Asked before the picture at index 0 is measured, so a piece without pictures counts as having no
// length.
bool hasSprite(const InteractiveObject* object)
{
    return !object->mBackgroundSprites.empty() || !object->mSprites.empty();
}

} // namespace

// The shapes are updated last, so that they follow the new position and angle.
void Screen_Editor::_placeObject(InteractiveObject* object, const Torvane::Vector2& position, float angle)
{
    object->setLocalPosition(position);
    object->setLocalAngle(angle);
    object->updateShapes();
}

// The new object is not returned. Whoever wants it placed must set mPlacementMode and
// mPendingIndex before the call, since the callback decides by them what happens to the object.
void Screen_Editor::addObject(std::string file)
{
    InteractiveObject::getDefaultProperties(
        file, Torvane::SharedPtr<Torvane::Callback>(
                  new Torvane::MemberCallback<Screen_Editor>(this, &Screen_Editor::_gotDefaultPropertiesNewObject)));
}

std::string Screen_Editor::_getOpenObjectName(const std::string& base)
{
    // One counter serves all base names and only goes up. Names already in the level are stepped
    // over: with the counter at 3 and Spout3 and Spout4 taken, the result is Spout5 and the
    // counter stands at 6.
    while (true) {
        const std::string candidate =
            base + Torvane::StringHelper::uIntToStr(static_cast<unsigned int>(mNextObjectNumber++));
        if (!_getObject(candidate))
            return candidate;
    }
}

void Screen_Editor::_gotDefaultPropertiesNewObject(void* parameters)
{
    const auto* result = static_cast<InteractiveObject::DefaultPropertiesParameters*>(parameters);
    // Nothing is made without properties or a world. mPendingDone then stays false, by which
    // _paste, or _layTrack for its first piece, knows that the placement has failed.
    if (!result || !mWorld)
        return;
    const std::string path = result->path;
    const Torvane::PropertyList defaults = result->properties;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, " got default props for NEW OBJECT %s\n", path.c_str());

    std::string type;
    if (const Torvane::Property* value = defaults.getValueForKey("Type"))
        type = lowerCased(value->asString());
    const char* baseName = "Object";
    const ObjectKind* kind = nullptr;
    // A type outside the table leaves kind null and becomes a plain object named Object plus a
    // number. A type in the table for which ObjectKinds has no entry is built plain as well, but
    // keeps its base name.
    for (const NewKind& candidate : kNewKinds) {
        if (type == candidate.type) {
            baseName = candidate.baseName;
            kind = ObjectKinds::find(type);
            break;
        }
    }
    LevelObjectEntry placement;
    placement.name = _getOpenObjectName(baseName);
    placement.fileName = path;
    placement.position = mCameraPos;
    placement.angle = 0.0f;
    // The object is scaled to one grid cell. Without a grid the world's cell size is used, made
    // positive because it may carry a sign.
    const float scale = mWorld->mGrid ? mWorld->mGrid->absCellSize.x : std::fabs(mWorld->mCellSize);
    placement.scale = Torvane::Vector2(scale, scale);
    InteractiveObject* object =
        kind ? kind->create(*mWorld, placement)
             : new InteractiveObject(placement.position, placement.angle, placement.scale, true, false);
    if (!object) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: the %s kind made no object\n", path.c_str(),
                       type.c_str());
        return;
    }
    object->setName(placement.name);
    object->mWorld = mWorld;
    object->init(path, Torvane::PropertyList(), Torvane::SharedPtr<Torvane::Callback>());
    // Editing moves and turns objects freely, new ones as loaded ones.
    object->mConstraintType = InteractiveObject::CT_NONE;

    ObjectData entry;
    entry.file = path;
    entry.object = object;
    entry.properties.setValueForKey("Filename", Torvane::Property("/Objects/" + Torvane::StringHelper::removePath(path)));
    // Both lists need the object before the steps below: the defaults loop runs over mObjects, and
    // the placement branches look the object up with _entryOf.
    mWorld->mObjects.push_back(object);
    mObjects.push_back(entry);

    // A single new object becomes the selection. During a track or a copy the selection is left
    // alone here, because _pressTrack reads the two ends from it and the copies gather in it one
    // after another.
    if (mPlacementMode != 2 && mPlacementMode != 3) {
        selectObject(nullptr, true);
        selectObject(object, true);
    }
    // The fresh defaults go to every object made from this file, the new one included. Only
    // missing keys are filled in, so a value set on an object survives.
    for (ObjectData& same : mObjects) {
        if (same.file != path)
            continue;
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "filename match, setting default properties!\n");
        same.defaultProperties = defaults;
        for (const auto& fallback : defaults)
            if (!same.properties.keyExists(fallback.first))
                same.properties.setValueForKey(fallback.first, fallback.second);
    }

    if (mPlacementMode == 2) {
        // An index of -1 marks the first piece of a track: its size is needed before any position
        // can be worked out, so _pressTrack takes over. Later pieces arrive from the loop in
        // _pressTrack, which has already pushed the position that mPendingIndex points at.
        if (mPendingIndex == -1) {
            _pressTrack(*_entryOf(object));
        } else if (mPendingIndex < static_cast<int>(mPendingPositions.size())) {
            selectObject(object, true);
            _placeObject(object, mPendingPositions[static_cast<size_t>(mPendingIndex)], mTrackAngle);
            ++mPendingIndex;
        }
    } else if (mPlacementMode == 3 && mPendingIndex >= 0 &&
               mPendingIndex < static_cast<int>(mPendingPositions.size())) {
        const size_t index = static_cast<size_t>(mPendingIndex);
        selectObject(object, true);
        _placeObject(object, mPendingPositions[index], mPendingAngles[index]);
        // The source is looked up again and may have no entry, in which case the copy keeps the
        // defaults. Only the properties are taken over; connections to other objects are not
        // copied.
        if (const ObjectData* source = _entryOf(mPasteSources[index]))
            _entryOf(object)->properties = source->properties;
        ++mPendingIndex;
        // Each copy starts the next from inside its own callback, so three copies nest three calls
        // deep. The index moves on only after a success; when a file fails it still points at that
        // file, and _paste can name it in the log.
        if (mPendingIndex >= static_cast<int>(mPendingPositions.size()))
            mPendingDone = true;
        else
            addObject(mPendingFiles[static_cast<size_t>(mPendingIndex)]);
    }
}

// Ends the placement but keeps the objects already made. Mode 0 makes the next addObject an
// ordinary single one.
void Screen_Editor::_abandonPlacement(const std::string& file)
{
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: no object made from it; the %s stops\n", file.c_str(),
                   mPlacementMode == 2 ? "track" : "copy");
    mPlacementMode = 0;
    mPendingDone = false;
}

void Screen_Editor::_copy()
{
    // Without a selection there is nothing to copy.
    if (mSelection.empty())
        return;
    // The lists are emptied here and not in _paste, which only appends to them. The mode has to be
    // set before _paste, whose addObject call runs the copy.
    mPlacementMode = 3;
    mPendingPositions.clear();
    mPendingAngles.clear();
    mPendingFiles.clear();
    mPasteSources.clear();
    mPendingIndex = -1;
    _paste();
}

void Screen_Editor::_paste()
{
    // Everything needed is noted before the selection is cleared, since the loop walks the
    // selection itself. An object at (10, 20) gets its copy at (14, 16), turned by the same angle.
    for (InteractiveObject* object : mSelectionOrder) {
        const ObjectData* entry = _entryOf(object);
        if (!entry)
            continue;
        mPendingPositions.push_back(object->getWorldPosition() + kCopyOffset);
        mPendingAngles.push_back(object->getLocalAngle());
        mPendingFiles.push_back(entry->file);
        mPasteSources.push_back(object);
    }
    _clearSelection();
    mPendingDone = false;
    mPendingIndex = 0;
    // Selected objects without an entry were skipped, so the list can be empty even though the
    // selection was not; front() below needs at least one file.
    if (mPendingFiles.empty()) {
        mPlacementMode = 0;
        return;
    }
    addObject(mPendingFiles.front());
    if (mPlacementMode != 0 && !mPendingDone)
        _abandonPlacement(mPendingFiles[static_cast<size_t>(mPendingIndex)]);
}

void Screen_Editor::_layTrack()
{
    // A track runs between exactly two objects; with any other number selected nothing happens and
    // the mode stays as it was.
    if (mSelection.size() != 2)
        return;
    mPlacementMode = 2;
    mPendingPositions.clear();
    mPendingIndex = -1;
    mTrackKind = "locking";
    // One end with "smooth" in its file name is enough to make the whole track smooth, giving
    // /Objects/path_smooth_mid.hs. Otherwise the piece is the locking one.
    for (const auto& selected : mSelection)
        if (const ObjectData* entry = _entryOf(selected.first))
            if (entry->file.find("smooth") != std::string::npos)
                mTrackKind = "smooth";
    const std::string piece = "/Objects/path_" + mTrackKind + "_mid.hs";
    addObject(piece);
    // A refusal in _pressTrack has already set the mode to 0, so it is not logged a second time
    // here.
    if (mPlacementMode != 0 && !mPendingDone)
        _abandonPlacement(piece);
}

// Turns the first piece and the two selected ends into a full row. The entry is taken by value on
// purpose: addObject below grows mObjects and removeObject erases from it, and either could leave
// a reference dangling.
void Screen_Editor::_pressTrack(ObjectData first)
{
    InteractiveObject* piece = first.object;
    std::vector<InteractiveObject*> ends;
    for (InteractiveObject* object : mSelectionOrder)
        if (object != piece)
            ends.push_back(object);
    // Takes the trial piece out again, so a refused track leaves the level without it. The file
    // name is logged from the copy, which outlives the removed entry.
    const auto refuse = [&](const char* why) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: no track laid, %s\n", first.file.c_str(), why);
        removeObject(piece);
        mPendingPositions.clear();
        mPlacementMode = 0;
        mPendingDone = false;
    };
    if (ends.size() != 2) {
        refuse("it needs two ends");
        return;
    }
    InteractiveObject* left = ends[0];
    InteractiveObject* right = ends[1];
    if (right->getWorldPosition().x < left->getWorldPosition().x)
        std::swap(left, right);
    const Torvane::Vector2 d = left->getWorldPosition() - right->getWorldPosition();
    // The left end lies at or left of the right one: a vertical row takes the
    // sign of that side, so it runs from the lower end up.
    const float dx = d.x == 0.0f ? -0.0f : d.x;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y);
    // The distance from one piece to the next: a picture 2.0 wide gives 1.9. Without a picture, or
    // with one no wider than the overlap, the length is not positive, and the refusal below says
    // that the piece is too short.
    const float length = hasSprite(piece) ? piece->getSpriteWorldSizeAt(0).x - kTrackOverlap : 0.0f;
    const int count = EditorTrackRules::stepCount(distance, length, World::MAX_LEVEL_OBJECTS);
    if (count == 0) {
        refuse(length > 0.0f ? "the ends are at one point or too far apart" : "the piece is not long enough");
        return;
    }
    mTrackAngle = std::atan(d.y / dx);
    InteractiveObject* start = left;
    InteractiveObject* end = right;
    // A steep row is turned to run upwards. With the left end at (0, 10) and the right at (2, 0),
    // d is (-2, 10) and the angle atan(-5), about -1.37; adding pi gives 1.77, which points up and
    // to the left, so the row has to start at the right end. A shallow row keeps its angle and
    // starts at the left.
    if (std::fabs(d.x) < std::fabs(d.y) && mTrackAngle < 0.0f) {
        mTrackAngle += kPi;
        std::swap(start, end);
    }
    _placeObject(start, start->getWorldPosition(), mTrackAngle);
    _placeObject(end, end->getWorldPosition(), mTrackAngle);
    mPendingDone = false;
    mPendingIndex = 0;
    const Torvane::Vector2 origin = start->getWorldPosition();
    const Torvane::Vector2 step(std::cos(mTrackAngle) * length, std::sin(mTrackAngle) * length);
    const std::string file = first.file;
    for (int i = 1; i <= count; ++i) {
        const Torvane::Vector2 position = origin + step * static_cast<float>(i);
        // The position is pushed before addObject, because the callback places its object only
        // while mPendingIndex is below the size of the list.
        mPendingPositions.push_back(position);
        if (i == 1) {
            selectObject(piece, true);
            _placeObject(piece, position, mTrackAngle);
            ++mPendingIndex;
        } else if (i < count) {
            addObject(file);
        } else {
            // The far end is moved onto the last step, so that the row closes without a gap. With
            // a count of 5 and a length of 1.9 it lands 9.5 from the start, wherever it stood
            // before.
            _placeObject(end, position, mTrackAngle);
        }
    }
    mPendingDone = true;
}

// Links are kept twice, by name in the editor's entries and by pointer in the live objects, and
// both have to go. An object unknown to mObjects is left untouched, which also means the search
// before the final erase finds its entry.
void Screen_Editor::removeObject(InteractiveObject* object)
{
    if (!object || !mWorld || !_entryOf(object))
        return;
    const std::string name = object->getName();
    for (ObjectData& entry : mObjects) {
        if (entry.object == object)
            continue;
        if (entry.object && entry.object->mObjectType == InteractiveObject::OT_YSWITCH) {
            auto* ySwitch = static_cast<YSwitch*>(entry.object);
            // A Y switch keeps its left and right spouts in one list and marks where each side
            // begins. Erasing from the list alone would leave those marks on the wrong
            // connections, so the rule gets both and the marks are written back.
            EditorLinkRules::Bands bands{ySwitch->mFirstLeftSpout, ySwitch->mFirstRightSpout};
            const size_t before = entry.connections.size();
            EditorLinkRules::removeYSwitchConnection(entry.connections, bands, name);
            ySwitch->mFirstLeftSpout = bands.firstLeft;
            ySwitch->mFirstRightSpout = bands.firstRight;
            // The probabilities are spread anew only when a connection really went; otherwise the
            // values of an unrelated switch would change.
            if (entry.connections.size() != before)
                EditorLinkRules::spreadProbabilities(entry.connections);
        } else {
            const int index = EditorLinkRules::find(entry.connections, name);
            if (index >= 0) {
                entry.connections.erase(entry.connections.begin() + index);
                EditorLinkRules::spreadProbabilities(entry.connections);
            }
        }
        entry.connectedObjects.erase(name);
    }
    // Nothing may keep pointing at the object once it is gone.
    for (InteractiveObject* other : mWorld->mObjects) {
        if (other == object)
            continue;
        if (isSpoutLike(other)) {
            auto* spout = static_cast<Spout*>(other);
            if (static_cast<InteractiveObject*>(spout->mConnectedConverter) == object)
                spout->mConnectedConverter = nullptr;
            auto& runtime = spout->mConnectedSpouts;
            runtime.erase(std::remove_if(runtime.begin(), runtime.end(),
                                         [object](const Spout::SpoutConnection& c) {
                                             return static_cast<InteractiveObject*>(c.mSpout) == object;
                                         }),
                          runtime.end());
        } else if (other->mObjectType == InteractiveObject::OT_WATERBALLOON) {
            auto* balloon = static_cast<WaterBalloon*>(other);
            if (static_cast<InteractiveObject*>(balloon->mAttachedSpout) == object)
                balloon->attachToSpout(nullptr);
        } else if (other->mObjectType == InteractiveObject::OT_FAN) {
            auto* fan = static_cast<Fan*>(other);
            if (static_cast<InteractiveObject*>(fan->mDrain) == object)
                fan->connectDrain(nullptr);
        }
    }
    for (auto group = mGroups.begin(); group != mGroups.end();) {
        // A group is dropped only when this object was its last member. Erasing gives the next
        // iterator, so the loop does not step past a group.
        const bool member = group->erase(object) != 0;
        group = member && group->empty() ? mGroups.erase(group) : group + 1;
    }
    if (mFirstYSwitch == object)
        mFirstYSwitch = nullptr;
    _deselect(object);
    mObjects.erase(std::find_if(mObjects.begin(), mObjects.end(),
                                [object](const ObjectData& entry) { return entry.object == object; }));
    // The object is deleted here only if the world did not remove it; after a true result it must
    // not be touched again.
    if (!mWorld->removeObject(object))
        delete object;
}

} // namespace Rururuvo
