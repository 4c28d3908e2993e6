/*
 * Checks what the editor holds after opening a level: its objects, links, groups, camera and
 * widgets. Property keys choose the level, folders and view, and entering the screen then adjusts
 * the view again. Link keys in the level's objects are turned into connection lists and taken out
 * of the stored properties, while parented objects are detached but keep their world transforms.
 * Most checks run on the links level, with extra or replaced files added to the fixture's file set
 * before the editor loads.
 */
#include "EditorFixture.h"

#include "Interactive/Spout.h"
#include "Interactive/YSwitch.h"

#include <cmath>

namespace {

using EditorTest::EditorFixture;
using Rururuvo::InteractiveObject;
using Rururuvo::Screen_Editor;
using Torvane::Vector2;

class Screen_EditorLoadGLTest : public EditorFixture {};

std::string text(const Torvane::PropertyList& list, const char* key)
{
    // A missing key gives a null pointer, so it gets a marker text of its own and cannot be
    // mistaken for a key with an empty value.
    const Torvane::Property* value = list.getValueForKey(key);
    return value ? value->asString() : "(absent)";
}

TEST_F(Screen_EditorLoadGLTest, WithoutKeysTheShippedTestLevelOpensByItsFullPath)
{
    Screen_Editor& e = open(Torvane::PropertyList());

    EXPECT_EQ(e.mLevel, std::string(CONTENT_DIR) + "/Levels/test.png");
    ASSERT_NE(e.mWorld, nullptr);
    EXPECT_TRUE(e.mWorld->mEditorMode);
    EXPECT_EQ(e.mWorld->mCellsAcrossScreen, 90) << "120 x 2 / 3 + 0.5 is 80, below the least";
    EXPECT_TRUE(e.mFolders.empty());
    EXPECT_EQ(e.mCameraPos, Vector2(0, 0));
    EXPECT_EQ(e.mCameraSize, Vector2(64, 96));
    EXPECT_TRUE(e.mLoaded);
    // Two plates from the level file, read by its full path too, and the
    // shower head the world adds over the terrain's room.
    ASSERT_EQ(e.mObjects.size(), 3u);
    EXPECT_NE(e._getObject("plate_b"), nullptr);
    // The next number is one above the object count: 3 objects give 4 here, and the 15 of the
    // links level give 16.
    EXPECT_EQ(e.mNextObjectNumber, 4);
    EXPECT_EQ(Rururuvo::GameSettings::currentStoryline, 0) << "the level's room brings the first character";
    for (int id : {0, 1, 10, 14, 16, 17, 1000})
        ASSERT_NE(widget(id), nullptr) << id;
    // Among these are the link button 11 and the port button 20, which show only while a fitting
    // pair of objects is selected.
    for (int id : {11, 12, 13, 15, 18, 19, 20})
        EXPECT_FALSE(widget(id)->mVisible) << id;
}

TEST_F(Screen_EditorLoadGLTest, KeysChooseFoldersCameraAndLevelFile)
{
    // A bonus level has neither room nor character.
    files->add("/Levels/other.xml",
               "<Objects><Properties><Property name=\"BonusLevel\" value=\"1\"/></Properties></Objects>");
    struct Case {
        const char* metaFile;
        size_t objects;
        int storyline;
    };
    // The fixture's objects and the shower head over the terrain's room.
    for (const Case& c : {Case{"x", 15u, 0}, Case{"/Levels/other.xml", 0u, 1}}) {
        Torvane::PropertyList keys;
        keys.setValueForKey("Level", Torvane::Property("/Levels/links.png"));
        keys.setValueForKey("MetaFile", Torvane::Property(c.metaFile));
        // FolderSize says how many numbered Folder keys follow, and the list keeps their order.
        keys.setValueForKey("FolderSize", Torvane::Property(2));
        keys.setValueForKey("Folder0", Torvane::Property("pack"));
        keys.setValueForKey("Folder1", Torvane::Property("wip"));
        keys.setValueForKey("CameraSize", Torvane::Property(Vector2(40, 30)));
        keys.setValueForKey("CameraPos", Torvane::Property(Vector2(5, 6)));
        // A local editor per case keeps one load from affecting the next, and allows a look at the
        // state between loading and entering.
        Screen_Editor e;
        e.loadPropertyList(keys);
        EXPECT_EQ(e.mObjects.size(), c.objects) << c.metaFile;
        EXPECT_EQ(Rururuvo::GameSettings::currentStoryline, c.storyline) << c.metaFile;
        EXPECT_EQ(e.mFolders, (std::vector<std::string>{"pack", "wip"}));
        EXPECT_EQ(e.mCameraPos, Vector2(5, 6));
        e.enter();
        EXPECT_EQ(e.mCameraPos, Vector2(0, 0)) << "entering centres the view";
        // 30 * 320 / 480 = 20, so the width of 40 from the key is dropped on entering.
        EXPECT_FLOAT_EQ(e.mCameraSize.x, 20.0f) << "the height stays, the width follows the screen";
        EXPECT_FLOAT_EQ(e.mCameraSize.y, 30.0f);
    }
}

TEST_F(Screen_EditorLoadGLTest, LinkKeysBecomeConnectionsAndLeaveTheProperties)
{
    Screen_Editor& e = openLinks();
    ASSERT_EQ(e.mObjects.size(), 15u) << "the fixture's objects and the world's shower head";
    EXPECT_EQ(e.mNextObjectNumber, 16);

    struct Connection {
        std::string name;
        float probability;
        int port;
    };
    const struct {
        const char* object;
        std::vector<Connection> connections;
    } cases[] = {
        // The port "x" is the top; a probability left out is the whole flow.
        {"drain1", {{"spoutA", 0.25f, 0}, {"ysw", 1.0f, 1}, {"ghost", 0.5f, 0}}},
        {"three", {{"spoutA", 0.5f, 0}, {"spoutB", 1.0f, 0}, {"drain1", 0.25f, 0}}},
        {"gappy", {{"spoutA", 1.0f, 0}}},
        {"ysw", {{"spoutB", 1.0f, 0}, {"spoutA", 1.0f, 0}, {"ysw2", 1.0f, 2}}},
        {"spoutA", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        const Screen_Editor::ObjectData& data = entry(c.object);
        // This has to stop the test on a mismatch, because the loop below indexes the loaded list
        // by the expected length.
        ASSERT_EQ(data.connections.size(), c.connections.size());
        for (size_t i = 0; i < c.connections.size(); ++i) {
            EXPECT_EQ(data.connections[i].mSpoutName, c.connections[i].name);
            EXPECT_FLOAT_EQ(data.connections[i].mProbability, c.connections[i].probability);
            EXPECT_EQ(data.connections[i].mPort, c.connections[i].port);
        }
        // The same keys are checked for each object, whether or not its level entry had them; a
        // key that was read into a connection must not remain as a property as well.
        for (const char* key : {"ConnectedSpout0", "ConnectedSpoutProbability0", "ConnectedYSwitchPort1",
                                "ConnectedSpout1", "ConnectedSpoutProbability2", "ConnectedConverter",
                                "ConnectedSpout"})
            EXPECT_EQ(text(data.properties, key), "(absent)") << key;
    }
    // With no ConnectedSpout1 in between, the third link is never reached. It makes no connection,
    // and its key stays among the properties.
    EXPECT_EQ(text(entry("gappy").properties, "ConnectedSpout2"), "spoutB") << "reading stops at the gap";
    EXPECT_EQ(entry("sw").connectedObjects, (std::set<std::string>{"ghost", "plate_a"}));
    EXPECT_EQ(text(entry("sw").properties, "ConnectedObject0"), "(absent)");
    EXPECT_EQ(text(entry("spoutA").properties, "Filename"), "/Objects/pipe_spout.hs");

    // The links that live in the objects were made by the world.
    EXPECT_EQ(static_cast<Rururuvo::Spout*>(object("spoutB"))->mConnectedConverter,
              static_cast<void*>(object("conv")));

    // Counters beyond the list are brought within it.
    auto* ysw2 = static_cast<Rururuvo::YSwitch*>(object("ysw2"));
    // The two counters split the connection list into top, left and right bands. Here the list has
    // two entries: index 0 is top, index 1 is left, and a right counter of 2, equal to the length,
    // leaves the right band empty.
    EXPECT_EQ(ysw2->mFirstLeftSpout, 1);
    EXPECT_EQ(ysw2->mFirstRightSpout, 2);
    auto* ysw = static_cast<Rururuvo::YSwitch*>(object("ysw"));
    // The same counters on a list of three put spoutB at the top, spoutA on the left and ysw2 on
    // the right.
    EXPECT_EQ(ysw->mFirstLeftSpout, 1);
    EXPECT_EQ(ysw->mFirstRightSpout, 2);

    for (const Screen_Editor::ObjectData& data : e.mObjects)
        EXPECT_EQ(data.object->mConstraintType, InteractiveObject::CT_NONE) << data.object->getName();
}

TEST_F(Screen_EditorLoadGLTest, EveryObjectStandsFreeWithItsWorldTransformAndItsFilesDefaults)
{
    Screen_Editor& e = openLinks();
    InteractiveObject* child = object("plate_b");
    InteractiveObject* parent = object("plate_a");
    const Vector2 cell = e.mWorld->mGrid->getCellPos(Rururuvo::GridCell(25, 85));
    EXPECT_EQ(child->getParent(), nullptr);
    // Without a parent the local transform is the world transform, so the local values can be
    // compared with the cell's world position directly.
    EXPECT_NEAR(child->getLocalPosition().x, cell.x, 1e-4f);
    EXPECT_NEAR(child->getLocalPosition().y, cell.y, 1e-4f);
    EXPECT_NEAR(child->getLocalAngle(), 0.0f, 1e-5f) << "the parent's 30 degrees are not the child's";
    EXPECT_NEAR(child->getLocalScale().x, 0.8f, 1e-5f);
    EXPECT_NE(child->getFirstChild(), nullptr) << "its sprites stay with it";
    EXPECT_NEAR(parent->getWorldAngle(), 30.0f * InteractiveObject::DEGREES_TO_RADIANS, 1e-5f);
    // Moving the old parent leaves the child where it is.
    Rururuvo::Screen_Editor::_moveObject(parent, parent->getLocalPosition() + Vector2(5, 5));
    // Were the child still attached, the parent's shift of (5, 5) would have carried it along.
    EXPECT_NEAR(child->getWorldPosition().x, cell.x, 1e-4f);

    for (const char* name : {"plate_a", "plate_b", "plate_c"})
        EXPECT_EQ(text(entry(name).defaultProperties, "FluidsCollide"), "1") << name;
    EXPECT_EQ(text(entry("spoutA").defaultProperties, "SpoutType"), "openspout");
}

TEST_F(Screen_EditorLoadGLTest, EditorDataGroupsByNameAndAWrongRootGivesNone)
{
    Screen_Editor& e = openLinks();
    ASSERT_EQ(e.mGroups.size(), 3u);
    EXPECT_EQ(e.mGroups[0], (std::set<InteractiveObject*>{object("plate_a"), object("plate_b"), object("plate_c")}));
    // Keeping the empty group also keeps the positions of the later ones, so the group with the
    // switch is still found at index 2.
    EXPECT_TRUE(e.mGroups[1].empty()) << "a group whose members are all unknown stays";
    EXPECT_EQ(e.mGroups[2], (std::set<InteractiveObject*>{object("sw")}));

    // The casts give both entries the type const char*, without which the list's element type
    // could not be deduced from a literal and nullptr. The null entry stands for a level that has
    // no editor data file.
    for (const char* data : {static_cast<const char*>("wrong_root.editordata"), static_cast<const char*>(nullptr)}) {
        if (data)
            files->add("/Levels/links.editordata", EditorTest::fixture(data));
        else
            files->remove("/Levels/links.editordata");
        // Each call opens a fresh editor that reads the changed files, so the checks go through
        // the new one and no longer through the reference taken above.
        EXPECT_TRUE(openLinks().mGroups.empty()) << (data ? data : "no file");
        EXPECT_TRUE(editor->mLoaded);
    }
}

} // namespace
