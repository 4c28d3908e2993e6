/*
 * Tests how the level editor adds, copies, joins and removes objects, starting from a level that
 * contains links between them. An object appears both as an editor entry, with its file,
 * properties and links, and in the world's own list, and the tests check that the two stay in
 * step. Some commands are called directly and others go through numbered buttons, which act on the
 * current selection. Copying and laying a track also involve a placement mode, which is checked
 * after an update. One test saves the level and plays it in a separate world, to see that the
 * kinds survive.
 */
#include "EditorStoreFixture.h"

#include "Game/RururuvoConstants.h"
#include "Interactive/Fan.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "Interactive/YSwitch.h"

#include <algorithm>
#include <cmath>

namespace {

using EditorTest::EditorStoreFixture;
using EditorTest::readPath;
using Rururuvo::InteractiveObject;
using Rururuvo::Screen_Editor;
using Torvane::Vector2;

// The helpers work on the fixture's current editor, so a level has to be opened before they are
// called.
class Screen_EditorObjectsGLTest : public EditorStoreFixture {
protected:
    // The objects made from a file, by position along x then y.
    std::vector<InteractiveObject*> madeFrom(const std::string& file)
    {
        std::vector<InteractiveObject*> out;
        for (const Screen_Editor::ObjectData& entry : editor->mObjects)
            if (entry.file == file)
                out.push_back(entry.object);
        // By position to a thousandth, so traces of a turn do not decide.
        const auto key = [](InteractiveObject* object) {
            const Vector2 p = object->getWorldPosition();
            // The pair compares x first and y on a tie. Whole thousandths make x values of 0.00002
            // and -0.00003 equal, so an upright row is sorted by y.
            return std::make_pair(std::lround(p.x * 1000.0f), std::lround(p.y * 1000.0f));
        };
        std::sort(out.begin(), out.end(),
                  [&key](InteractiveObject* a, InteractiveObject* b) { return key(a) < key(b); });
        return out;
    }

    // Two plates as the ends of a track.
    std::pair<InteractiveObject*, InteractiveObject*> ends(const Vector2& a, const Vector2& b)
    {
        editor->addObject("/Objects/rock_plate.hs");
        // A new object is appended, so back() is the one just added. The object pointer is kept
        // and not the entry, because the next addition may move the entries.
        InteractiveObject* first = editor->mObjects.back().object;
        editor->addObject("/Objects/rock_plate.hs");
        InteractiveObject* second = editor->mObjects.back().object;
        Screen_Editor::_moveObject(first, a);
        Screen_Editor::_moveObject(second, b);
        // Adding selects the new object, so the selection is cleared first; the two ends are then
        // selected in a known order.
        editor->selectObject(nullptr, false);
        editor->selectObject(first, false);
        editor->selectObject(second, false);
        return {first, second};
    }
};

std::string position(InteractiveObject* object)
{
    char text[48];
    const Vector2 p = object->getWorldPosition();
    // Rounded first, so that a trace below the last digit prints no sign.
    const auto round = [](float v) { return std::round(v * 1000.0f) / 1000.0f + 0.0f; };
    std::snprintf(text, sizeof text, "%.3f %.3f", round(p.x), round(p.y));
    return text;
}

TEST_F(Screen_EditorObjectsGLTest, AddedObjectsAreNamedPlacedAndSelected)
{
    Screen_Editor& e = openLinks();
    e.mCameraPos = Vector2(7.0f, -3.0f);
    // The number for the next name is one past the count of loaded objects. It is read up front,
    // as it goes up with the additions below.
    const int next = e.mNextObjectNumber;
    ASSERT_EQ(next, static_cast<int>(e.mObjects.size()) + 1);
    const auto named = [](const char* base, int n) { return base + std::to_string(n); };
    // A name already taken is passed over.
    object("plate_c")->setName(named("Spout", next));

    // The number read above is taken by the renamed plate, so the spout gets the following one.
    // The new object lands at the camera's position, which was moved off the origin to make that
    // visible.
    e.addObject("/Objects/pipe_spout.hs");
    Screen_Editor::ObjectData& spout = e.mObjects.back();
    EXPECT_EQ(spout.object->getName(), named("Spout", next + 1));
    ASSERT_EQ(spout.object->mObjectType, InteractiveObject::OT_SPOUT);
    EXPECT_EQ(static_cast<Rururuvo::Spout*>(spout.object)->mSpoutType, Rururuvo::Spout::SPOUT_OPEN);
    EXPECT_EQ(position(spout.object), "7.000 -3.000");
    EXPECT_EQ(e.mWorld->mObjects.back(), spout.object);
    EXPECT_EQ(e.mSelectionOrder, std::vector<InteractiveObject*>{spout.object});
    EXPECT_EQ(spout.properties["Filename"].asString(), "/Objects/pipe_spout.hs");
    EXPECT_EQ(spout.properties["ParticlesPerSecond"].asString(), "20") << "every default";
    EXPECT_EQ(spout.properties["Type"].asString(), "spout");
    // The one property that is not a default is "Filename", which the editor sets itself.
    EXPECT_EQ(spout.defaultProperties.size(), spout.properties.size() - 1);

    e.addObject("/Objects/balloon.hs");
    // The number is shared between the kinds: the balloon continues after the spout and does not
    // start a count of its own.
    EXPECT_EQ(e.mObjects.back().object->getName(), named("WaterBalloon", next + 2));
    EXPECT_EQ(e.mObjects.back().object->mObjectType, InteractiveObject::OT_WATERBALLOON);

    e.addObject("/Objects/rock_plate.hs");
    EXPECT_EQ(e.mObjects.back().object->getName(), named("Object", next + 3)) << "no \"Type\": a plain object";
    EXPECT_EQ(e.mObjects.back().object->mObjectType, InteractiveObject::OT_PLAIN);
    // This name now belongs to plate_c, which came with the level. Adding another object from its
    // file has filled in its defaults as well.
    EXPECT_EQ(entry(named("Spout", next)).defaultProperties.size(), 1u) << "entries of the same file get the defaults";

    const size_t count = e.mObjects.size();
    // A file that cannot be found and a path that steps upwards both leave the list as it was.
    e.addObject("/Objects/missing.hs");
    e.addObject("../secret.hs");
    EXPECT_EQ(e.mObjects.size(), count);
}

TEST_F(Screen_EditorObjectsGLTest, CopiesLieOffsetWithTheSourcesAnglesAndPropertiesButNoLinks)
{
    Screen_Editor& e = openLinks();
    // Neither the marker nor the turn comes from the object file, so a copy that was merely built
    // anew from that file would lack them.
    entry("conv").properties.setValueForKey("Marker", Torvane::Property("kept"));
    Screen_Editor::_turnObject(object("conv"), 0.25f);
    select({"plate_a", "sw", "conv"});
    const size_t before = e.mObjects.size();
    press(13);
    ASSERT_EQ(e.mObjects.size(), before + 3);
    EXPECT_EQ(e.mSelection.size(), 3u) << "the copies, not the sources";
    for (const char* name : {"plate_a", "sw", "conv"}) {
        InteractiveObject* source = object(name);
        EXPECT_EQ(e.mSelection.count(source), 0u) << name;
        // Copies have new names, so a copy is found by its file among the entries added since the
        // button press.
        const Screen_Editor::ObjectData* copy = nullptr;
        for (size_t i = before; i < e.mObjects.size(); ++i)
            if (e.mObjects[i].file == entry(name).file)
                copy = &e.mObjects[i];
        ASSERT_NE(copy, nullptr) << name;
        const Vector2 expected = source->getWorldPosition() + Vector2(4.0f, -4.0f);
        EXPECT_NEAR(copy->object->getWorldPosition().x, expected.x, 1e-4f) << name;
        EXPECT_NEAR(copy->object->getWorldPosition().y, expected.y, 1e-4f) << name;
        EXPECT_FLOAT_EQ(copy->object->getWorldAngle(), source->getWorldAngle()) << name;
        EXPECT_EQ(copy->properties.size(), entry(name).properties.size()) << name;
        // Links and groups belong to the source alone. A copy that shared them would be affected
        // when the source's partners change.
        EXPECT_TRUE(copy->connections.empty() && copy->connectedObjects.empty()) << name;
        for (const auto& group : e.mGroups)
            EXPECT_EQ(group.count(copy->object), 0u) << name;
    }
    EXPECT_EQ(entry("sw").connectedObjects.size(), 2u) << "the source keeps its links";
    // The update finishes the placement that the copy began. With nothing selected, further down,
    // the mode is 0 without any update.
    e.update(0.0f, true);
    EXPECT_EQ(e.mPlacementMode, 0);

    // Nothing selected: nothing copied, nothing pending.
    select({});
    press(13);
    EXPECT_EQ(e.mObjects.size(), before + 3);
    EXPECT_EQ(e.mPlacementMode, 0);
}

// The shipped object files name their kind, so what the editor adds or
// copies is that kind in the editor and, saved, in the game.
TEST_F(Screen_EditorObjectsGLTest, AddedAndCopiedObjectsAreTheirKindInTheEditorAndInPlay)
{
    // The links level over open space, so that nothing blocks a spout.
    const int across = 90;
    const int down = 135;
    const Torvane::Color empty = RururuvoConstants::LevelEditorPalette[0];
    std::vector<uint8_t> rgba;
    // Four bytes a pixel in the palette's first colour, for 90 * 135 = 12150 pixels.
    for (int i = 0; i < across * down; ++i)
        rgba.insert(rgba.end(), {empty.r, empty.g, empty.b, empty.a});
    files->add("/Levels/open.png", TestSupport::encodePNG(across, down, rgba));
    // The same objects as in the links level, paired with the open picture through the shared base
    // name.
    files->add("/Levels/open.xml", EditorTest::fixture("links.xml"));
    Torvane::PropertyList keys;
    keys.setValueForKey("Level", Torvane::Property("/Levels/open.png"));
    Screen_Editor& e = open(keys);
    const int next = e.mNextObjectNumber;

    select({"drain1"});
    press(13);
    const Screen_Editor::ObjectData& copy = e.mObjects.back();
    EXPECT_EQ(copy.object->getName(), "Spout" + std::to_string(next));
    EXPECT_EQ(copy.object->mObjectType, InteractiveObject::OT_SPOUT) << "a copied drain is a spout";
    EXPECT_EQ(copy.file, "/Objects/basic_drain.hs");
    // Taken as a string now, because the addition below may move the entry that copy refers to.
    const std::string copyName = copy.object->getName();
    e.update(0.0f, true);

    e.mCameraPos = Vector2(0.0f, 0.0f);
    e.addObject("/Objects/pipe_spout.hs");
    const std::string added = e.mObjects.back().object->getName();
    EXPECT_EQ(added, "Spout" + std::to_string(next + 1));

    bool written = false;
    // Written into the store, where the world then finds it as "/played.xml"; the picture still
    // comes from the fixture's files.
    ASSERT_TRUE(e.saveLevel(store + "/played.xml", written));

    // Played as a level: the added spout pours, the copy drains.
    Rururuvo::World world(0.8f, across);
    world.loadLevel("/Levels/open.png", "/played.xml", Torvane::SharedPtr<Torvane::Callback>());
    ASSERT_FALSE(world.mLoadFailed);
    Rururuvo::Spout* pouring = nullptr;
    Rururuvo::Spout* drain = nullptr;
    for (InteractiveObject* object : world.mObjects) {
        // The type is checked along with the name, since static_cast does not verify it: a plain
        // object of that name must not be treated as a spout.
        if (object->getName() == added && object->mObjectType == InteractiveObject::OT_SPOUT)
            pouring = static_cast<Rururuvo::Spout*>(object);
        if (object->getName() == copyName && object->mObjectType == InteractiveObject::OT_SPOUT)
            drain = static_cast<Rururuvo::Spout*>(object);
    }
    ASSERT_NE(pouring, nullptr) << "the added spout is a spout in play";
    ASSERT_NE(drain, nullptr) << "the copy is a spout in play";
    EXPECT_EQ(drain->mSpoutType, Rururuvo::Spout::SPOUT_RELAY);
    // Sixty frames make one second of play. pipe_spout's default rate is 20 particles a second, so
    // this is long enough for the first ones to appear.
    for (int frame = 0; frame < 60; ++frame) {
        world.preUpdate(1.0f / 60.0f);
        world.update(1.0f / 60.0f);
        world.postUpdate(1.0f / 60.0f);
    }
    EXPECT_GT(pouring->mEmittedCount, 0) << "the added spout pours";
}

TEST_F(Screen_EditorObjectsGLTest, TrackPiecesFillTheRowBetweenTwoObjects)
{
    const std::string piece = "/Objects/path_locking_mid.hs";
    // pieces lists the expected centres in sorted order, and end is where the end object that may
    // be shifted comes to rest.
    struct Case {
        const char* what;
        Vector2 a;
        Vector2 b;
        std::vector<std::string> pieces;
        std::string end;
    };
    // Pieces follow one another at steps of 2. A distance of 10 takes four pieces and the end
    // stays; 5 is no whole number of steps, so two pieces are laid and the end moves from 5 to 6.
    const Case cases[] = {
        {"10 apart", Vector2(0, 0), Vector2(10, 0), {"2.000 0.000", "4.000 0.000", "6.000 0.000", "8.000 0.000"},
         "10.000 0.000"},
        {"5 apart", Vector2(0, 0), Vector2(5, 0), {"2.000 0.000", "4.000 0.000"}, "6.000 0.000"},
        {"upright, from the lower end", Vector2(0, 10), Vector2(0, 0),
         {"0.000 2.000", "0.000 4.000", "0.000 6.000", "0.000 8.000"}, "0.000 10.000"},
    };
    for (const Case& c : cases) {
        // A fresh level for each case, so that madeFrom finds this case's pieces and none from the
        // one before.
        Screen_Editor& e = openLinks();
        const auto rowEnds = ends(c.a, c.b);
        press(12);
        std::vector<std::string> laid;
        for (InteractiveObject* made : madeFrom(piece))
            laid.push_back(position(made));
        EXPECT_EQ(laid, c.pieces) << c.what;
        // In the upright case the row grows from the lower end, which was selected second, so the
        // upper end, selected first, is the one to compare.
        const bool upright = c.a.x == c.b.x;
        EXPECT_EQ(position(upright ? rowEnds.first : rowEnds.second), c.end) << c.what;
        EXPECT_NEAR(madeFrom(piece).front()->getWorldAngle(), upright ? 1.5707964f : 0.0f, 1e-5f) << c.what;
        // The two ends stay selected together with the new pieces: 2 + 4 = 6 in the first case and
        // 2 + 2 = 4 in the second.
        EXPECT_EQ(e.mSelection.size(), 2 + c.pieces.size()) << c.what;
        e.update(0.0f, true);
        EXPECT_EQ(e.mPlacementMode, 0) << c.what;
    }

    // A smooth end asks for smooth pieces.
    Screen_Editor& e = openLinks();
    ends(Vector2(0, 0), Vector2(10, 0));
    e.addObject("/Objects/path_smooth_mid.hs");
    InteractiveObject* smooth = e.mObjects.back().object;
    Screen_Editor::_moveObject(smooth, Vector2(0.0f, 20.0f));
    select({});
    // The second plate is now last but one, behind the smooth piece. The row runs from (10, 0) to
    // (0, 20), a distance of the square root of 500.
    e.selectObject(e.mObjects[e.mObjects.size() - 2].object, false);
    e.selectObject(smooth, false);
    press(12);
    EXPECT_EQ(e.mTrackKind, "smooth");
    // 22.4 apart: ten pieces and the smooth end itself.
    EXPECT_EQ(madeFrom("/Objects/path_smooth_mid.hs").size(), 11u);

    // Ends at one point: nothing laid and the first piece gone again.
    Screen_Editor& same = openLinks();
    const size_t before = same.mObjects.size();
    // There is no direction to lay a row in, so the count may grow by the two ends alone.
    ends(Vector2(3, 3), Vector2(3, 3));
    press(12);
    EXPECT_EQ(same.mObjects.size(), before + 2);
    EXPECT_EQ(same.mPlacementMode, 0);
}

TEST_F(Screen_EditorObjectsGLTest, RemovingAnObjectUndoesEveryLinkToIt)
{
    Screen_Editor& e = openLinks();
    // spoutB stays named by the key after a gap that opening left alone.
    const std::vector<std::string> gone = {"spoutA", "drain1"};
    // Unchecked casts: they rely on the links level giving these names to objects of these kinds.
    auto* balloon = static_cast<Rururuvo::WaterBalloon*>(object("balloon"));
    auto* fan = static_cast<Rururuvo::Fan*>(object("fan"));
    auto* spoutB = static_cast<Rururuvo::Spout*>(object("spoutB"));
    auto* ysw = static_cast<Rururuvo::YSwitch*>(object("ysw"));
    // The starting links are asserted, so that the null pointers and shifted indices further down
    // are known to result from the removals.
    ASSERT_EQ(static_cast<InteractiveObject*>(balloon->mAttachedSpout), object("spoutA"));
    ASSERT_EQ(static_cast<InteractiveObject*>(spoutB->mConnectedConverter), object("conv"));
    ASSERT_EQ(ysw->mFirstLeftSpout, 1);

    // The Y-switch's top band: the others keep theirs.
    e.removeObject(object("spoutB"));
    // The switch keeps its connections in one list ordered top, left, right, and two indices mark
    // where the left and right bands begin. With the single top entry gone, left begins at 0
    // instead of 1 and right at 1.
    ASSERT_EQ(entry("ysw").connections.size(), 2u);
    EXPECT_EQ(ysw->mFirstLeftSpout, 0);
    EXPECT_EQ(ysw->mFirstRightSpout, 1);
    EXPECT_EQ(entry("ysw").connections[0].mSpoutName, "spoutA") << "left band";
    EXPECT_EQ(entry("ysw").connections[1].mSpoutName, "ysw2") << "right band";
    EXPECT_FLOAT_EQ(entry("three").connections[0].mProbability, 0.5f) << "the shares spread again";

    e.removeObject(object("spoutA"));
    EXPECT_EQ(balloon->mAttachedSpout, nullptr);
    // Two connections remain, so the share that belonged to spoutA is spread over them and each
    // ends at one half.
    ASSERT_EQ(entry("drain1").connections.size(), 2u);
    EXPECT_FLOAT_EQ(entry("drain1").connections[0].mProbability, 0.5f);
    e.removeObject(object("conv"));
    e.removeObject(object("drain1"));
    EXPECT_EQ(fan->mDrain, nullptr);
    e.removeObject(object("plate_a"));
    // Links of this sort are held by name, so "ghost" can stay listed although no object of that
    // name was removed here.
    EXPECT_EQ(entry("sw").connectedObjects, std::set<std::string>{"ghost"});

    // The group of sw alone goes with it; the empty group of a missing
    // object was never emptied here and stays.
    ASSERT_EQ(e.mGroups.size(), 3u);
    select({"sw", "plate_b"});
    // Removes the whole selection. The selection must end up empty, as it holds pointers to
    // objects that are now gone.
    press(6);
    EXPECT_TRUE(e.mSelection.empty());
    EXPECT_EQ(e.mGroups.size(), 2u);
    EXPECT_EQ(e._getObject("sw"), nullptr);
    // Equal counts show that the removals reached both the editor's list and the world's.
    EXPECT_EQ(e.mObjects.size(), e.mWorld->mObjects.size());

    // What stays draws and saves without touching what went.
    for (int layer : {0, 1})
        e.draw(layer);
    bool written = false;
    EXPECT_TRUE(e.saveLevel(store + "/after.xml", written));
    const std::string saved = readPath(store + "/after.xml");
    // The quotes make the search match a whole value, so a longer name that merely begins with
    // "drain1" would not count.
    for (const std::string& name : gone)
        EXPECT_EQ(saved.find("value=\"" + name + "\""), std::string::npos) << name;
}

} // namespace
