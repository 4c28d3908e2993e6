/*
 * Checks that a level survives being opened and saved by the editor, for each shipped level that
 * has both a level file and a terrain image. The first test compares the saved file with the
 * shipped one and opens it again in the editor. The second loads both files into game worlds and
 * compares snapshots, made of text for what must match exactly and numbers for what may differ
 * slightly. Where a save lands in the store matters: under Levels it takes the place of the
 * shipped file at the next opening, elsewhere both stay available.
 */
#include "EditorStoreFixture.h"

#include "Editor/LevelFileComparison.h"
#include "Fluids/Grid.h"
#include "World/LevelCellText.h"
#include "Interactive/Fan.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Spout.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "Interactive/WaterBalloon.h"
#include "Interactive/YSwitch.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace {

using EditorTest::EditorStoreFixture;
using Rururuvo::InteractiveObject;
using Rururuvo::World;
using Torvane::Vector2;

// A missing link becomes text as well, so it can be compared like any other.
std::string nameOf(const InteractiveObject* object)
{
    return object ? std::string(object->getName()) : std::string("(none)");
}

std::string listed(const Torvane::PropertyList& properties)
{
    std::string out;
    for (const auto& item : properties)
        out += item.first + "=" + item.second.asString() + ";";
    return out;
}

// What the game makes of one placed object: everything but the placement,
// which is compared within a tolerance.
struct Played {
    // Everything that must match exactly, joined into one text, so a failed comparison prints the
    // whole object.
    std::string links;
    Vector2 position;
    float angle = 0.0f;
};

// Refers to other objects by name, because the two worlds compared hold different objects and
// pointers would not match. Each cast to a concrete class depends on the object type checked just
// before it.
std::string describeLinks(const InteractiveObject* object)
{
    char text[96];
    std::string out = "kind " + std::to_string(object->mObjectType) + " file " + object->mFileName + " platinum " +
                      std::to_string(static_cast<int>(object->mPlatinumType)) + " parent " +
                      nameOf(dynamic_cast<const InteractiveObject*>(object->getParent()));
    const int type = object->mObjectType;
    // A Y-switch is read as a spout here for its connections and converter; its own part follows
    // below.
    if (type == InteractiveObject::OT_SPOUT || type == InteractiveObject::OT_YSWITCH) {
        const auto* spout = static_cast<const Rururuvo::Spout*>(object);
        // The order of connections is kept, since the Y-switch counters are indexes into it.
        for (const Rururuvo::Spout::SpoutConnection& connection : spout->mConnectedSpouts) {
            // Four decimals hide what is lost when a probability passes through the six decimals
            // of a level file.
            std::snprintf(text, sizeof text, " %.4f port %d", connection.mProbability,
                          static_cast<int>(connection.mPort));
            out += " to " + nameOf(connection.mSpout) + text;
        }
        out += " converter " + nameOf(spout->mConnectedConverter);
    }
    if (type == InteractiveObject::OT_YSWITCH) {
        // The bands as play uses them: counters beyond the connections
        // (the editor stores them clamped) mean the same.
        const auto* ySwitch = static_cast<const Rururuvo::YSwitch*>(object);
        const int links = static_cast<int>(ySwitch->mConnectedSpouts.size());
        // Limits left to 0 up to the number of connections, and right to between left and that
        // number. With three connections and counters 7 and 2, both become 3.
        const int left = std::min(links, std::max(0, ySwitch->mFirstLeftSpout));
        const int right = std::min(links, std::max(left, ySwitch->mFirstRightSpout));
        out += " bands " + std::to_string(left) + " " + std::to_string(right);
    }
    if (type == InteractiveObject::OT_SWITCH) {
        std::vector<std::string> targets;
        for (const InteractiveObject* target : static_cast<const Rururuvo::Switch*>(object)->mConnectedObjects)
            targets.push_back(nameOf(target));
        // Sorted because the writer orders the targets by name, so the saved file may list them
        // differently from the shipped one.
        std::sort(targets.begin(), targets.end());
        for (const std::string& target : targets)
            out += " switches " + target;
    }
    if (type == InteractiveObject::OT_WATERBALLOON)
        out += " hangs on " + nameOf(static_cast<const Rururuvo::WaterBalloon*>(object)->mAttachedSpout);
    if (type == InteractiveObject::OT_FAN)
        out += " drain " + nameOf(static_cast<const Rururuvo::Fan*>(object)->mDrain);
    if (type == InteractiveObject::OT_STARSEED) {
        // Stops are compared in their stored order, flags included.
        for (const Rururuvo::StarSeed::TeleportWaypoint& stop : static_cast<const Rururuvo::StarSeed*>(object)->mWaypoints) {
            std::snprintf(text, sizeof text, " stop %.4f %.4f %.4f %.4f %d %d %d", stop.mPosition.x, stop.mPosition.y,
                          stop.mWaitTime, stop.mMoveTime, static_cast<int>(stop.mMoveEase), stop.mBurst ? 1 : 0,
                          stop.mCutsRock ? 1 : 0);
            out += text;
        }
    }
    return out;
}

// A level as the game plays it, from the terrain image and a level file.
struct PlayedLevel {
    std::map<std::string, Played> objects;
    std::string level;
    bool failed = false;
};

class EditorRoundTripGLTest : public EditorStoreFixture {
protected:
    // Builds a world of its own for each call and copies names, texts and numbers out of it,
    // because the world and its objects are gone when the function returns. No callback is passed,
    // and the results are read straight after loadLevel.
    PlayedLevel play(const std::string& image, const std::string& levelFile, bool duckLock)
    {
        World world(0.8f, 90);
        // Set before loading, so that the level is loaded in the mode being tested.
        world.mDuckLock = duckLock;
        world.loadLevel(image, levelFile, Torvane::SharedPtr<Torvane::Callback>());
        PlayedLevel out;
        out.failed = world.mLoadFailed;
        for (InteractiveObject* object : world.mObjects) {
            // Objects are keyed by name, which lets the two snapshots be matched whatever order
            // the worlds hold them in.
            Played& played = out.objects[object->getName()];
            played.links = describeLinks(object);
            played.position = object->getWorldPosition();
            played.angle = object->getWorldAngle();
        }
        char text[64];
        std::snprintf(text, sizeof text, "room %.4f %.4f", world.mRoomPosition.x, world.mRoomPosition.y);
        // Level properties and regions go into one text, with the regions in their loaded order.
        out.level = std::string(text) + " properties " + listed(world.mLevelProperties);
        for (const World::RegionInfo& region : world.mRegions)
            out.level += " region " + std::to_string(region.mTopLeft.x) + "," + std::to_string(region.mTopLeft.y) +
                         " " + std::to_string(region.mBottomRight.x) + "," + std::to_string(region.mBottomRight.y) +
                         " " + listed(region.mProperties);
        return out;
    }
};

std::vector<std::string> shippedLevelNames()
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(std::string(CONTENT_DIR) + "/Levels")) {
        const std::filesystem::path path = item.path();
        // replace_extension changes the path it is called on, so it works on a copy and path keeps
        // its .xml ending.
        if (path.extension() == ".xml" &&
            std::filesystem::exists(std::filesystem::path(path).replace_extension(".png")))
            names.push_back(path.stem().string());
    }
    // Directory order is unspecified; sorting makes every run go through the levels in the same
    // order.
    std::sort(names.begin(), names.end());
    return names;
}

// Every shipped level opens editable; the file a save writes of it holds
// the same level as the shipped file and opens editable in turn.
TEST_F(EditorRoundTripGLTest, EveryShippedLevelOpensEditableAndSavesTheSameLevel)
{
    const std::vector<std::string> names = shippedLevelNames();
    // Without this, a wrong or empty content folder would give an empty loop and a test that
    // passes without checking anything.
    ASSERT_GT(names.size(), 20u);
    for (const std::string& name : names) {
        Torvane::PropertyList keys;
        keys.setValueForKey("Level", Torvane::Property("/Levels/" + name + ".png"));
        Rururuvo::Screen_Editor& e = open(keys);
        EXPECT_FALSE(e.isReadOnly()) << name << ": " << e.mLoadError;
        std::vector<Rururuvo::LevelFileComparison::WrittenObject> written;
        // Only the list of written objects is wanted here. The returned document belongs to the
        // caller and has to be freed.
        xmlFreeDoc(e._levelDocument(false, &written));
        // This grid belongs to the world of the open editor, so the comparison that uses it must
        // be finished before the next open.
        const Rururuvo::Grid* grid = e.mWorld->mGrid.get();
        // The function turns a cell written as text into a position, so that a cell and plain
        // coordinates can be compared. It returns false for text that is not a cell.
        const Rururuvo::LevelFileComparison comparison(
            written, e.mWorld->mRoomPosition, [grid](const std::string& text, Vector2& position) {
                Rururuvo::GridCell cell;
                if (!Rururuvo::parseLevelCell(text, cell))
                    return false;
                position = grid->getCellPos(cell);
                return true;
            });
        bool groups = false;
        // The store is searched first: the next opening reads the saved file.
        ASSERT_TRUE(e.saveLevel(store + "/Levels/" + name + ".xml", groups)) << name;
        const std::string saved = EditorTest::readPath(store + "/Levels/" + name + ".xml");
        // An empty string means no difference; otherwise the returned text shows up in the failure
        // message.
        EXPECT_EQ(comparison.firstDifference(
                      EditorTest::readPath(std::string(CONTENT_DIR) + "/Levels/" + name + ".xml"), saved),
                  "")
            << name;
        // The same keys now lead to the saved file. This call also destroys the editor behind e,
        // so e and grid must not be used afterwards.
        Rururuvo::Screen_Editor& again = open(keys);
        EXPECT_FALSE(again.isReadOnly()) << name << " as saved: " << again.mLoadError;
    }
}

// Every shipped level saved by the editor plays as the original does, in
// both play modes.
TEST_F(EditorRoundTripGLTest, EverySavedShippedLevelPlaysAsTheOriginal)
{
    const std::vector<std::string> names = shippedLevelNames();
    ASSERT_GT(names.size(), 20u);

    for (const std::string& name : names) {
        Torvane::PropertyList keys;
        keys.setValueForKey("Level", Torvane::Property("/Levels/" + name + ".png"));
        Rururuvo::Screen_Editor& e = open(keys);
        ASSERT_FALSE(e.isReadOnly()) << name;
        bool groups = false;
        // Saved outside Levels on purpose: the shipped file keeps its name, and both versions can
        // be loaded one after the other with the same terrain image.
        ASSERT_TRUE(e.saveLevel(store + "/saved/" + name + ".xml", groups)) << name;
        // Removes the editor before the game worlds are built; e is invalid from here on.
        editor.reset();

        for (bool duckLock : {false, true}) {
            const std::string mode = name + (duckLock ? " (duck lock)" : "");
            const PlayedLevel original = play("/Levels/" + name + ".png", "/Levels/" + name + ".xml", duckLock);
            const PlayedLevel saved = play("/Levels/" + name + ".png", "/saved/" + name + ".xml", duckLock);
            // Checked first, because two failed loads could leave equal snapshots and look like a
            // match.
            ASSERT_FALSE(original.failed) << mode;
            ASSERT_FALSE(saved.failed) << mode;
            EXPECT_EQ(saved.level, original.level) << mode;
            std::vector<std::string> originalNames, savedNames;
            for (const auto& item : original.objects)
                originalNames.push_back(item.first);
            for (const auto& item : saved.objects)
                savedNames.push_back(item.first);
            // The names must agree before the loop below, where at would throw for an object that
            // is absent from the saved level. Both lists come from maps and are therefore in the
            // same order.
            ASSERT_EQ(savedNames, originalNames) << mode;
            for (const auto& item : original.objects) {
                const Played& was = item.second;
                const Played& is = saved.objects.at(item.first);
                const std::string where = mode + " " + item.first;
                EXPECT_EQ(is.links, was.links) << where;
                // Positions are written with six decimals, so they are compared within a tolerance
                // instead of exactly.
                EXPECT_NEAR(is.position.x, was.position.x, 1e-4f) << where;
                EXPECT_NEAR(is.position.y, was.position.y, 1e-4f) << where;
                // A whole turn more or less is the same placement.
                EXPECT_NEAR(std::remainder(is.angle - was.angle, 6.2831853f), 0.0f, 1e-4f) << where;
            }
        }
    }
}

} // namespace
