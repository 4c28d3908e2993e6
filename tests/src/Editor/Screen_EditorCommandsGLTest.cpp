/*
 * Presses the editor's command buttons by number and checks what they change. Most tests follow
 * one path: openLinks loads the level, select picks objects by name, press sends the button id,
 * and the helpers turn the editor's groups, selection and button pictures into values that can be
 * compared. Object order is kept in two lists, the editor's entries and the world's objects, which
 * the commands must change together. The test of opened screens starts from its own keys instead
 * and follows what lands on the screen stack.
 */
#include "EditorStoreFixture.h"

#include "Graphics/GUI/Widget_PushButton.h"

#include <algorithm>

namespace {

using EditorTest::EditorStoreFixture;
using EditorTest::keyText;
using Rururuvo::InteractiveObject;
using Rururuvo::Screen_Editor;

class Screen_EditorCommandsGLTest : public EditorStoreFixture {
protected:
    // The groups by member names, each sorted.
    std::vector<std::vector<std::string>> groups()
    {
        // A group is a set of pointers, so its order follows addresses and can differ from run to
        // run; sorting the names makes it fixed. The groups themselves keep the order they have in
        // the editor, and the tests compare that as well.
        std::vector<std::vector<std::string>> out;
        for (const auto& group : editor->mGroups) {
            std::vector<std::string> names;
            for (InteractiveObject* member : group)
                names.push_back(member->getName());
            std::sort(names.begin(), names.end());
            out.push_back(names);
        }
        return out;
    }

    // The selection is keyed by object pointer, so the names are sorted here too, and an expected
    // list has to be sorted to match.
    std::vector<std::string> selected()
    {
        std::vector<std::string> names;
        for (const auto& entry : editor->mSelection)
            names.push_back(entry.first->getName());
        std::sort(names.begin(), names.end());
        return names;
    }

    // "(none)" covers both a widget that is no push button and a button without a normal texture.
    std::string image(int id)
    {
        auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget(id));
        return button && button->mNormalTexture ? button->mNormalTexture->getFileName() : "(none)";
    }
};

using Groups = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

TEST_F(Screen_EditorCommandsGLTest, GroupingTogglesWholeGroupsAndMovesSingleObjects)
{
    Screen_Editor& e = openLinks();
    // The level brings groups of its own, which would show up in each comparison below.
    e.mGroups.clear();

    select({"plate_a", "plate_b"});
    press(15);
    EXPECT_EQ(groups(), (Groups{{"plate_a", "plate_b"}}));
    press(15);
    EXPECT_EQ(groups(), Groups{}) << "an exactly selected group is undone";
    press(15);
    EXPECT_EQ(groups(), (Groups{{"plate_a", "plate_b"}})) << "and made again";

    // X of {X, Z} grouped with Y.
    e.mGroups = {{object("sw"), object("conv")}};
    // Only part of the old group is selected. The switch leaves it, conv stays behind as a group
    // of one, and the new group is added after it.
    select({"sw", "fan"});
    press(15);
    EXPECT_EQ(groups(), (Groups{{"conv"}, {"fan", "sw"}}));

    // X alone in its group: that group goes and none is made.
    e.mGroups = {{object("sw")}};
    // Taking the switch out would leave its group empty. In that case the command only removes, so
    // fan ends up in no group either.
    select({"sw", "fan"});
    press(15);
    EXPECT_EQ(groups(), Groups{});
}

TEST_F(Screen_EditorCommandsGLTest, HidingAndSelectingAllFollowTheViewAndVisibility)
{
    Screen_Editor& e = openLinks();
    select({"plate_a", "plate_b", "plate_c"});
    press(16);
    // Hiding also drops the selection, so a following command can't act on objects that are out of
    // sight.
    EXPECT_TRUE(e.mSelection.empty());
    for (const char* name : {"plate_a", "plate_b", "plate_c"})
        EXPECT_FALSE(entry(name).visible) << name;

    // Platinum view 1: objects marked normal or both, visible ones only.
    widget(13)->mVisible = true;
    press(17);
    ASSERT_EQ(e.mPlatinumView, 1);
    EXPECT_EQ(image(17), "/Textures/editor_ducksnormal.png");
    press(3);
    // The type is tested as bits, so an object marked for both passes the normal mask. Since the
    // list is built from the editor's own entries, the two counts below make sure that the filter
    // really leaves something out.
    Names expected;
    for (const Screen_Editor::ObjectData& entry : e.mObjects)
        if (entry.visible && (entry.object->mPlatinumType & InteractiveObject::PT_NORMAL))
            expected.push_back(entry.object->getName());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected(), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "spoutB"), 0) << "a platinum-only spout";
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "plate_a"), 0) << "hidden";
    EXPECT_TRUE(widget(13)->mVisible) << "the buttons keep their visibility";

    // Hide with nothing selected shows all again.
    select({});
    press(16);
    for (const Screen_Editor::ObjectData& entry : e.mObjects)
        EXPECT_TRUE(entry.visible) << entry.object->getName();
}

TEST_F(Screen_EditorCommandsGLTest, PlatinumTypeShowsTheSelectionsMixAndAppliesTheNext)
{
    openLinks();
    select({"spoutA", "spoutB"});
    EXPECT_EQ(editor->mPlatinumTypeChoice, InteractiveObject::PT_BOTH) << "normal and platinum";
    EXPECT_EQ(image(19), "/Textures/editor_ptypeboth.png");
    // A press first moves the choice on and then writes it to each selected object: from both to
    // normal here, and from normal to platinum on the next press.
    press(19);
    EXPECT_EQ(image(19), "/Textures/editor_ptypenormal.png");
    // The type is held twice, as a value on the object and as text in the entry's properties, and
    // the two have to agree.
    for (const char* name : {"spoutA", "spoutB"}) {
        EXPECT_EQ(object(name)->mPlatinumType, InteractiveObject::PT_NORMAL) << name;
        EXPECT_EQ(entry(name).properties["PlatinumType"].asString(), "normal") << name;
    }
    press(19);
    EXPECT_EQ(object("spoutA")->mPlatinumType, InteractiveObject::PT_PLATINUM);
    // This spout was still selected at the last press and became platinum with the other one.
    // Selecting it alone takes the choice from the object again.
    select({"spoutB"});
    EXPECT_EQ(editor->mPlatinumTypeChoice, InteractiveObject::PT_PLATINUM);
}

TEST_F(Screen_EditorCommandsGLTest, ReorderingMovesTheEntryAndTheWorldObjectTogether)
{
    Screen_Editor& e = openLinks();
    select({"sw"});
    // Button 8 moves the selected object to the end of both lists and button 9 to the front.
    press(8);
    EXPECT_EQ(e.mObjects.back().object, object("sw"));
    EXPECT_EQ(e.mWorld->mObjects.back(), object("sw"));
    press(9);
    EXPECT_EQ(e.mObjects.front().object, object("sw"));
    EXPECT_EQ(e.mWorld->mObjects.front(), object("sw"));
    EXPECT_EQ(e.mObjects.front().connectedObjects.size(), 2u) << "the entry moves whole";

    // A copy rather than a reference, so it still holds the old order after the press.
    const std::vector<InteractiveObject*> order = e.mWorld->mObjects;
    select({"sw", "conv"});
    press(8);
    EXPECT_EQ(e.mWorld->mObjects, order) << "only with exactly one selected";
}

TEST_F(Screen_EditorCommandsGLTest, ScreensOpenedByTheCommands)
{
    Torvane::PropertyList keys;
    keys.setValueForKey("Level", Torvane::Property("/Levels/links.png"));
    keys.setValueForKey("MetaFile", Torvane::Property("/Levels/links.xml"));
    // FolderSize is the number of numbered folder keys that follow, counted from Folder0.
    keys.setValueForKey("FolderSize", Torvane::Property(2));
    keys.setValueForKey("Folder0", Torvane::Property("Workshop"));
    keys.setValueForKey("Folder1", Torvane::Property("Deep"));
    open(keys);

    press(10);
    // The reload keeps the level and the folder path but passes no MetaFile, and it leaves one
    // screen on the stack instead of adding a second.
    const Torvane::PropertyList reload = topKeys();
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{8});
    EXPECT_EQ(keyText(reload, "Level"), "/Levels/links.png");
    EXPECT_EQ(keyText(reload, "MetaFile"), "(absent)");
    EXPECT_EQ(keyText(reload, "Folder1"), "Deep");
    EXPECT_EQ(keyText(reload, "FolderSize"), "2");

    select({"conv"});
    press(18);
    // The object is called conv in the level, but the opened screen is given the path of its
    // definition.
    EXPECT_EQ(keyText(topKeys(), "Object"), "/Objects/converter.hs");
    EXPECT_EQ(Torvane::ScreenManager::peekTop()->mName, 10u);

    press(5);
    topKeys();
    EXPECT_EQ(Torvane::ScreenManager::peekTop()->mName, 9u);

    // Cleared so that the list holds only what leaving pushes. Button 1 and the back key both ask
    // to leave before the stack is looked at, and the second request must not push another
    // chooser.
    ScreensTest::pushedScreens().clear();
    press(1);
    editor->backKeyPressed();
    const Torvane::PropertyList back = topKeys();
    EXPECT_EQ(ScreensTest::pushedScreens(), std::vector<unsigned int>{2}) << "back twice, one chooser";
    EXPECT_EQ(ScreensTest::stackIds(), std::vector<unsigned int>{2});
    EXPECT_EQ(keyText(back, "EditMode"), "1");
    EXPECT_EQ(keyText(back, "Folder0"), "Workshop");
    EXPECT_EQ(keyText(back, "FolderSize"), "2");
}

TEST_F(Screen_EditorCommandsGLTest, CommandButtonsFollowTheSelectionSize)
{
    openLinks();
    struct Case {
        Names selection;
        std::vector<bool> shown; // 12, 13, 15, 18, 19
    };
    // The rows pin down each button's rule: 12 needs exactly two objects, 18 exactly one, 15 at
    // least two, and 13 and 19 at least one. The case with three is what tells "exactly two" from
    // "two or more".
    const Case cases[] = {
        {{}, {false, false, false, false, false}},
        {{"plate_a"}, {false, true, false, true, true}},
        {{"plate_a", "conv"}, {true, true, true, false, true}},
        {{"plate_a", "conv", "sw"}, {false, true, true, false, true}},
    };
    for (const Case& c : cases) {
        // Null clears the selection, so each case starts from nothing; the calls after it add one
        // object at a time.
        editor->selectObject(nullptr, false);
        for (const std::string& name : c.selection)
            editor->selectObject(object(name), false);
        std::vector<bool> shown;
        // The ids must stay in the order noted at Case::shown, because the vectors are compared
        // position by position.
        for (int id : {12, 13, 15, 18, 19})
            shown.push_back(widget(id)->mVisible);
        EXPECT_EQ(shown, c.shown) << c.selection.size() << " selected";
    }

    // Snapping is a toggle, so the second press returns to the first state. The three objects of
    // the last case are still selected here.
    press(14);
    EXPECT_TRUE(editor->mSnap);
    EXPECT_EQ(image(14), "/Textures/editor_snap_on.png");
    press(14);
    EXPECT_EQ(image(14), "/Textures/editor_snap_off.png");
}

} // namespace
