/*
 * Tests how the level editor saves: which bytes reach the store folder, which uploads are asked
 * for, and when a level must stay read-only. Each test puts level files in place, opens one
 * through the fixture, edits the editor's entries or the file on disk, and then triggers a button
 * with press(), where 7 saves and 2 starts a test play. Results are read back from the store, from
 * the messages on the bus and from the editor's label. Because store, bus and editor are shared
 * within a test, the messages are cleared just before a press, so that uploads() reports that
 * press alone.
 */
#include "EditorStoreFixture.h"

#include "Editor/DevFolderResources.h"
#include "Editor/DropboxFileHandler.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Host/GameInitialiser.h"
#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "Interactive/YSwitch.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using EditorTest::EditorStoreFixture;
using EditorTest::readPath;
using Rururuvo::InteractiveObject;
using Rururuvo::Screen_Editor;
using Torvane::Vector2;

// Half of pi, as the editor turns objects in radians while the saved Angle property is in degrees:
// this turn has to come out as "90".
const float kQuarterTurn = 1.5707964f;

// Adds two things to the store fixture: opening a level by its path, and a text snapshot of the
// editor's entries that can be compared across two openings, when the object pointers themselves
// may differ.
class Screen_EditorSaveGLTest : public EditorStoreFixture {
protected:
    // Passes the folder list as numbered keys plus a count: {"Tolvek", "Pack1"} becomes Folder0 =
    // Tolvek, Folder1 = Pack1 and FolderSize = 2. The numbering starts at 0 and has no gaps.
    Screen_Editor& openLevel(const std::string& level, const std::vector<std::string>& folders = {})
    {
        Torvane::PropertyList keys;
        keys.setValueForKey("Level", Torvane::Property(level));
        for (size_t i = 0; i < folders.size(); ++i)
            keys.setValueForKey("Folder" + std::to_string(i), Torvane::Property(folders[i]));
        // Set even when there are no folders, in which case it is 0 and no Folder key exists.
        keys.setValueForKey("FolderSize", Torvane::Property(static_cast<int>(folders.size())));
        return open(keys);
    }

    // Every object as the editor holds it: name, file, position, angle, the
    // links of its entry; and the groups by member names.
    std::vector<std::string> model()
    {
        std::vector<std::string> out;
        // Holds only the fixed part of a line. snprintf cuts anything longer than 159 characters,
        // while the links are appended to a std::string below and have no such limit.
        char text[160];
        for (const Screen_Editor::ObjectData& entry : editor->mObjects) {
            const Vector2 p = entry.object->getWorldPosition();
            // Positions are rounded to four decimals and angles to three, so smaller differences
            // do not show in a snapshot. Tests that need more than this compare the saved bytes as
            // well.
            std::snprintf(text, sizeof text, "%s %s %.4f %.4f %.3f", entry.object->getName(), entry.file.c_str(), p.x,
                          p.y, entry.object->getWorldAngle());
            std::string line = text;
            // The marks keep the two kinds of link apart: ">" starts a spout with its probability
            // and port, "*" starts the name of a connected object. Links stay in the order the
            // entry holds them, so a changed order counts as a difference.
            for (const auto& c : entry.connections)
                line += " >" + c.mSpoutName + ":" + std::to_string(c.mProbability) + ":" + std::to_string(c.mPort);
            for (const std::string& name : entry.connectedObjects)
                line += " *" + name;
            out.push_back(line);
        }
        // A group is a set of pointers, so its own order follows memory addresses and can differ
        // between two openings. Sorting the names makes the line stable: conv and balloon give
        // "group balloon conv" either way. An empty group gives the bare word "group".
        for (const auto& group : editor->mGroups) {
            std::vector<std::string> names;
            for (InteractiveObject* member : group)
                names.push_back(member->getName());
            std::sort(names.begin(), names.end());
            std::string line = "group";
            for (const std::string& name : names)
                line += " " + name;
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(Screen_EditorSaveGLTest, TheLevelFileIsWrittenAsTheGoldenFile)
{
    // The picture of the test level is served under a new name together with the fixture's own
    // level file, so both halves of "/Levels/saving" are under the test's control.
    files->add("/Levels/saving.png", readPath(std::string(CONTENT_DIR) + "/Levels/test.png"));
    files->add("/Levels/saving.xml", EditorTest::fixture("saving.xml"));
    // Builds an object file that already has an Angle of its own by inserting the property before
    // the first one in rock_plate.hs. Were there no property to find, replace() would throw and
    // the test would fail here.
    std::string angled = readPath(std::string(CONTENT_DIR) + "/Objects/rock_plate.hs");
    angled.replace(angled.find("<Property "), 0, "<Property name=\"Angle\" value=\"0\"/>\n    ");
    files->add("/Objects/angled_plate.hs", angled);
    Screen_Editor& e = openLevel("/Levels/saving.png");
    // Both objects have to be in the editor before the save; otherwise the comparison with the
    // golden file would say nothing about how a save deals with them.
    ASSERT_NE(e._getObject("TOLVEK_FOOD"), nullptr);
    ASSERT_TRUE(std::any_of(e.mObjects.begin(), e.mObjects.end(), [](const Screen_Editor::ObjectData& entry) {
        return entry.file.find("pobble_shower_head.hs") != std::string::npos;
    })) << "the world adds the shower head over the room";

    Screen_Editor::_turnObject(object("turned"), kQuarterTurn);
    // Farther out than a level file may place an object, but written whole.
    Screen_Editor::_moveObject(object("far"), Vector2(1e7f, -1e7f));
    // The cast is unchecked and relies on the fixture level naming a water balloon "balloon". The
    // assertion below confirms that it really hangs on the hook, since only then does removing the
    // hook's entry leave a link whose target is no longer listed.
    auto* balloon = static_cast<Rururuvo::WaterBalloon*>(object("balloon"));
    InteractiveObject* hook = object("hook");
    ASSERT_EQ(static_cast<InteractiveObject*>(balloon->mAttachedSpout), hook);
    // A balloon whose spout has no entry any more writes no link to it.
    e.mObjects.erase(std::find_if(e.mObjects.begin(), e.mObjects.end(),
                                  [hook](const Screen_Editor::ObjectData& entry) { return entry.object == hook; }));

    // Starts as true so that the false expected below can only have been set by saveLevel, which
    // reports through this argument whether it wrote editor data.
    bool editorData = true;
    ASSERT_TRUE(e.saveLevel(store + "/Levels/saving.xml", editorData));
    EXPECT_FALSE(editorData) << "no groups, no editor data";
    EXPECT_FALSE(std::filesystem::exists(store + "/Levels/saving.editordata"));
    // Compares the whole file byte for byte, so a change in the writer's spacing, order or number
    // format also needs a new golden file.
    EXPECT_EQ(readPath(store + "/Levels/saving.xml"), EditorTest::fixture("saved_level.xml"));
    EXPECT_EQ(e.mObjects.front().properties["Angle"].asString(), "90") << "the angle stays in the entry";
}

// Opens the same links level for each case and then overwrites its level path and folders, so the
// cases differ only in how the paths are formed and in whether groups exist.
TEST_F(Screen_EditorSaveGLTest, SavingWritesIntoTheStoreAndAsksForUploads)
{
    struct Case {
        const char* level;
        std::vector<std::string> folders;
        bool groups;
        const char* local;
        std::vector<std::string> uploads;
    };
    // The local path follows the level's own path, but the upload path is made of the folder list
    // and the bare file name. "/Levels/Sub/x.png" without folders is stored as Levels/Sub/x.xml
    // and uploaded as Content/Levels/x.xml, while the folders Tolvek and Pack1 put L12.xml under
    // Content/Levels/Tolvek/Pack1. Editor data is a second upload, expected after the level.
    const Case cases[] = {
        {"/Levels/L12.png", {"Tolvek", "Pack1"}, false, "Levels/L12.xml",
         {"Levels/L12.xml -> Content/Levels/Tolvek/Pack1/L12.xml"}},
        {"/Levels/Sub/x.png", {}, false, "Levels/Sub/x.xml", {"Levels/Sub/x.xml -> Content/Levels/x.xml"}},
        {"/Levels/L12.png", {}, true, "Levels/L12.xml",
         {"Levels/L12.xml -> Content/Levels/L12.xml", "Levels/L12.editordata -> Content/Levels/L12.editordata"}},
    };
    for (const Case& c : cases) {
        Screen_Editor& e = openLinks();
        e.mLevel = c.level;
        e.mFolders = c.folders;
        if (!c.groups)
            e.mGroups.clear();
        bus->messages.clear();
        // Two of the cases write Levels/L12.xml, so a file left by the earlier one would satisfy
        // the later one's check even if nothing had been saved.
        std::filesystem::remove_all(store + "/Levels");
        press(7);
        std::vector<std::string> expected;
        for (const std::string& upload : c.uploads)
            expected.push_back(store + "/" + upload);
        EXPECT_EQ(uploads(), expected) << c.level;
        EXPECT_TRUE(std::filesystem::is_regular_file(store + "/" + c.local)) << c.level;
        EXPECT_EQ(std::filesystem::exists(store + "/Levels/L12.editordata"), c.groups) << c.level;
    }

    // Without groups an older editor data file is emptied rather than left
    // to hand its groups to the saved level.
    Screen_Editor& e = openLinks();
    // Relies on the loop's last case, which saved this same level with groups and whose
    // L12.editordata is still in the store. Reordering the cases or cleaning up after the loop
    // would take away the older file this part is about.
    e.mLevel = "/Levels/L12.png";
    e.mGroups.clear();
    bus->messages.clear();
    press(7);
    // Two uploads: the level and the emptied editor data, so that the remote copy loses its groups
    // too.
    EXPECT_EQ(uploads().size(), 2u);
    EXPECT_EQ(readPath(store + "/Levels/L12.editordata").find("<Group>"), std::string::npos);
    EXPECT_NE(readPath(store + "/Levels/L12.editordata").find("<Groups/>"), std::string::npos);
}

// A refused save must leave no trace: no upload message, no file in the store and none outside it.
TEST_F(Screen_EditorSaveGLTest, NothingIsSavedOrUploadedWhereItCannotBe)
{
    struct Case {
        const char* what;
        const char* level;
        std::vector<std::string> folders;
        bool storeIsAFile;
    };
    // The first path climbs two steps up from Levels and so lands beside the store instead of in
    // it. In the second the local name Levels/x.xml would be fine and only the upload path would
    // climb, yet nothing may be written locally either.
    const Case cases[] = {
        {"a level name leaving the tree", "/Levels/../../x.png", {}, false},
        {"a folder from the listing leaving it", "/Levels/x.png", {".."}, false},
        {"a store that cannot be written", "/Levels/x.png", {}, true},
    };
    for (const Case& c : cases) {
        Screen_Editor& e = openLinks();
        e.mLevel = c.level;
        e.mFolders = c.folders;
        bus->messages.clear();
        // With a plain file where the folder should be, no directory can be created below it. The
        // folder has to go first, as a stream cannot open a directory for writing. Nothing in this
        // loop turns the file back into a folder, so keep this case last.
        if (c.storeIsAFile) {
            std::filesystem::remove_all(store);
            std::ofstream(store) << "not a folder";
        }
        press(7);
        EXPECT_TRUE(uploads().empty()) << c.what;
        if (!c.storeIsAFile) {
            EXPECT_FALSE(std::filesystem::exists(store + "/Levels")) << c.what;
        }
        EXPECT_FALSE(std::filesystem::exists(root + "/x.xml")) << c.what;
        // Calls saveLevel directly with a path outside the store, so the refusal is shown to lie
        // in saveLevel itself and not only in the button's handling of level names.
        bool written = true;
        EXPECT_FALSE(e.saveLevel(root + "/elsewhere.xml", written)) << "only below the store";
        EXPECT_FALSE(std::filesystem::exists(root + "/elsewhere.xml"));
    }
}

// A level file that is there but did not load opens read-only and is never
// saved over; a level without a file yet is saved as usual, readable by all.
TEST_F(Screen_EditorSaveGLTest, ALevelFileThatDidNotLoadIsNeverSavedOver)
{
    const std::string good = EditorTest::fixture("links.xml");
    // Each broken file is made from a good one by a single change. The bare ampersand sits in an
    // added attribute and makes the document ill-formed. The oversized file gets a comment of 1100
    // * 1024 = 1126400 characters and stays well-formed, so its size is the only reason to refuse
    // it.
    std::string ampersand = good;
    ampersand.replace(ampersand.find("value=\"/Objects/basic_drain.hs\""), 0, "note=\"salt & pepper\" ");
    std::string oversized = good;
    oversized.replace(oversized.find("<Objects>"), 0, "<!-- " + std::string(1100 * 1024, 'x') + " -->\n");
    struct Case {
        const char* what;
        std::string bytes;
        bool fifo;
        const char* reason;
    };
    const Case cases[] = {
        {"an unescaped ampersand", ampersand, false, "not well-formed"},
        {"a truncated file", good.substr(0, good.size() / 2), false, "not well-formed"},
        {"another document", "<Level/>", false, "not a level document"},
        {"a file over the size a level may have", oversized, false, "larger than"},
        {"an empty file", "", false, "empty"},
        {"a FIFO", "", true, "not a regular file"},
    };
    // A level only the store has, so that no other file stands in for it.
    files->add("/Levels/mine.png", readPath(std::string(CONTENT_DIR) + "/Levels/test.png"));
    const std::string folder = store + "/Levels";
    const std::string path = folder + "/mine.xml";
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Opening a FIFO for reading normally blocks until someone opens it for writing, and
        // nobody does here. A loader that simply opened the path would hang the test instead of
        // failing it.
        if (c.fifo)
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << c.what;
        else
            std::ofstream(path, std::ios::binary) << c.bytes;
        Screen_Editor& e = openLevel("/Levels/mine.png");
        EXPECT_TRUE(e.isReadOnly()) << c.what;
        EXPECT_NE(e.mLoadError.find(c.reason), std::string::npos) << c.what << ": " << e.mLoadError;
        auto* label = dynamic_cast<Torvane::Widget_Label*>(widget(1000));
        ASSERT_NE(label, nullptr);
        // rfind with position 0 matches only at the start of the text, so this tests for a prefix.
        EXPECT_EQ(label->mText.rfind("Read-only", 0), 0u) << c.what << ": " << label->mText;
        select({});
        EXPECT_EQ(label->mText.rfind("Read-only", 0), 0u) << c.what << ": the selection does not hide it";

        bus->messages.clear();
        press(7);
        EXPECT_TRUE(uploads().empty()) << c.what;
        // The FIFO is checked by its type alone, because reading it back would block as well.
        if (c.fifo)
            EXPECT_TRUE(std::filesystem::is_fifo(path)) << c.what;
        else
            EXPECT_EQ(readPath(path), c.bytes) << c.what;
        // Lists the whole folder so that a temporary file left next to the level by a refused save
        // is noticed, not just a change to the level itself.
        std::vector<std::string> left;
        for (const auto& item : std::filesystem::directory_iterator(folder))
            left.push_back(item.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"mine.xml"}) << c.what << ": nothing written beside it";
    }

    // A level with no file yet: editable, saved, and readable as content is.
    std::filesystem::remove_all(folder);
    files->add("/Levels/fresh.png", readPath(std::string(CONTENT_DIR) + "/Levels/test.png"));
    Screen_Editor& e = openLevel("/Levels/fresh.png");
    EXPECT_FALSE(e.isReadOnly());
    bus->messages.clear();
    press(7);
    ASSERT_TRUE(std::filesystem::is_regular_file(folder + "/fresh.xml"));
    EXPECT_EQ(uploads().size(), 1u);
    // The mask keeps only the read, write and execute bits. 0644 lets the owner write and everyone
    // read.
    EXPECT_EQ(std::filesystem::status(folder + "/fresh.xml").permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));

    // What loaded is saved over, through a new file.
    openLevel("/Levels/fresh.png");
    // Narrows the mode on purpose: writing into the existing file would leave it at 0600, so
    // finding 0644 after the save shows that a new file took its place.
    std::filesystem::permissions(folder + "/fresh.xml", std::filesystem::perms(0600));
    press(7);
    EXPECT_EQ(std::filesystem::status(folder + "/fresh.xml").permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
}

// A level the loader did not take whole opens read-only with the reason
// shown, and a file changed on disk since the opening is not saved over;
// what loaded whole and stayed as it was saves, again and again.
TEST_F(Screen_EditorSaveGLTest, APartlyReadOrChangedLevelIsNeverSavedOver)
{
    // A developer folder served ahead of the store, as the game serves one.
    const std::string dev = root + "/dev";
    std::filesystem::create_directories(dev + "/Content/Levels");
    Rururuvo::DropboxFileHandler* handler = Rururuvo::DropboxFileHandler::getInstancePtr();
    // The handler is a single shared instance that outlives the test, so state from earlier use is
    // cleared before it is set up and again when the test ends.
    handler->reset();
    // Declared before the guard below, and that order matters: locals are destroyed in reverse, so
    // the handler is unregistered and reset while the resources it was given still exist.
    Rururuvo::DevFolderResources resources(dev, store, *handler);
    ASSERT_TRUE(resources.isUsable());
    handler->init(&resources);
    handler->addBasePath("Content");
    handler->addAllowedExtension(".xml");
    Torvane::FileManager::getInstancePtr()->addFileHandler(Rururuvo::GameInitialiser::DEV_FOLDER_PRIORITY, handler);
    // Served until the test ends, however it ends.
    const std::shared_ptr<void> unserve(nullptr, [handler](void*) {
        // A shared_ptr made from nullptr with a deleter still runs that deleter, which a
        // unique_ptr would not do. This therefore also happens when a failed ASSERT returns early.
        Torvane::FileManager::getInstancePtr()->removeFileHandler(handler);
        handler->reset();
    });

    // The x position wraps at 20, so object 21 is named o21 and lies at "1 -4". Large counts stay
    // within the same short row.
    const auto object = [](int i, const std::string& file, const char* type) {
        return "<Object name=\"o" + std::to_string(i) + "\"><AbsoluteLocation value=\"" + std::to_string(i % 20) +
               " -4\"/><Properties><Property name=\"Filename\" value=\"" + file +
               "\"/><Property name=\"Type\" value=\"" + type + "\"/></Properties></Object>\n";
    };
    const auto level = [&](int count, const std::string& file) {
        std::string xml = "<?xml version=\"1.0\"?>\n<Objects>\n";
        for (int i = 0; i < count; ++i)
            xml += object(i, file, "bomb");
        return xml + "<Room><AbsoluteLocation value=\"0 0\"/></Room>\n</Objects>\n";
    };
    const std::string plain = level(3, "/Objects/bomb.hs");
    // Content rewrites the file after the level was opened, TimeOnly alters nothing but its
    // modification time, and None leaves it alone.
    enum class Change { None, Content, TimeOnly };
    struct Case {
        const char* what;
        bool inDevFolder;
        bool fifo;
        std::string bytes;
        Change change;
        const char* reason;  // empty: saves
    };
    // The reason is expected at opening where the file is left alone, but only after the save
    // attempt where it is changed. The unknown object case calls level() twice, once to find the
    // position and once for the text to insert into, which works because equal arguments give
    // equal text. 600 objects exceed the cap of 500.
    const Case cases[] = {
        {"a FIFO in the developer folder", true, true, "", Change::None, "not a regular file"},
        {"a FIFO in the store", false, true, "", Change::None, "not a regular file"},
        {"objects over the cap", true, false, level(600, "/Objects/bomb.hs"), Change::None, "over the cap of 500"},
        {"an unknown object file", false, false,
         level(2, "/Objects/bomb.hs").replace(level(2, "/Objects/bomb.hs").find("<Room>"), 0,
                                               object(7, "/Objects/no_such_thing.hs", "bomb")),
         Change::None, "no_such_thing.hs missing or not readable"},
        {"an element the reader does not know", false, false,
         std::string(plain).replace(plain.find("<Room>"), 0, "<Trigger at=\"1\"/>\n"), Change::None,
         "Trigger is not read"},
        {"a file changed on disk", true, false, plain, Change::Content, "changed on disk"},
        {"a file touched on disk", false, false, plain, Change::TimeOnly, "changed on disk"},
        {"a whole level in the developer folder", true, false, plain, Change::None, ""},
        {"a whole level in the store", false, false, plain, Change::None, ""},
    };
    files->add("/Levels/whole.png", readPath(std::string(CONTENT_DIR) + "/Levels/test.png"));
    for (const Case& c : cases) {
        // Both places are emptied, as the developer folder is served ahead of the store: a
        // whole.xml left there by one case would hide the store's file in the next.
        std::filesystem::remove_all(store + "/Levels");
        std::filesystem::remove_all(dev + "/Content/Levels");
        const std::string folder = c.inDevFolder ? dev + "/Content/Levels" : store + "/Levels";
        const std::string path = folder + "/whole.xml";
        std::filesystem::create_directories(folder);
        if (c.fifo)
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << c.what;
        else
            std::ofstream(path, std::ios::binary) << c.bytes;

        Screen_Editor& e = openLevel("/Levels/whole.png");
        auto* label = dynamic_cast<Torvane::Widget_Label*>(widget(1000));
        ASSERT_NE(label, nullptr);
        // True for files that must be refused on opening. A file changed later has a reason too,
        // but it opens editable, and its reason turns up in mLoadError only once the save is
        // refused.
        const bool partial = c.change == Change::None && *c.reason;
        EXPECT_EQ(e.isReadOnly(), partial) << c.what << ": " << e.mLoadError;
        if (partial) {
            EXPECT_NE(e.mLoadError.find(c.reason), std::string::npos) << c.what << ": " << e.mLoadError;
            EXPECT_EQ(label->mText.rfind("Read-only", 0), 0u) << c.what << ": " << label->mText;
        }
        std::string onDisk = c.bytes;
        if (c.change == Change::Content) {
            // Swaps the first "-4" for "-9", so the file keeps its exact length and a comparison
            // of sizes alone would miss the change.
            onDisk = std::string(plain).replace(plain.find("-4"), 2, "-9");
            std::ofstream(path, std::ios::binary) << onDisk;
        } else if (c.change == Change::TimeOnly) {
            // UTIME_OMIT leaves the access time alone, and the second entry sets the modification
            // time to a fixed moment. The bytes stay the same, so this case expects a refusal on
            // the time stamp alone.
            const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 5}};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }

        bus->messages.clear();
        press(7);
        if (*c.reason) {
            EXPECT_TRUE(uploads().empty()) << c.what;
            EXPECT_NE(e.mLoadError.find(c.reason), std::string::npos) << c.what << ": " << e.mLoadError;
            EXPECT_NE(labelText().find(c.reason), std::string::npos) << c.what << ": " << labelText();
            // A level opened from the developer folder would be saved into the store, so a refusal
            // must also leave no copy there.
            EXPECT_FALSE(c.inDevFolder && std::filesystem::exists(store + "/Levels/whole.xml"))
                << c.what << ": nothing written to be uploaded";
            if (c.fifo)
                EXPECT_TRUE(std::filesystem::is_fifo(path)) << c.what;
            else
                EXPECT_EQ(readPath(path), onDisk) << c.what;
            continue;
        }
        EXPECT_EQ(uploads().size(), 1u) << c.what;
        // Read from the store in both cases, even when the level was opened from the developer
        // folder. o2 is the last of the three objects in the plain level, named o0 to o2.
        const std::string saved = readPath(store + "/Levels/whole.xml");
        EXPECT_NE(saved.find("name=\"o2\""), std::string::npos) << c.what << ": " << saved;
        // Its own save is no change on disk: a second one goes through.
        bus->messages.clear();
        press(7);
        EXPECT_EQ(uploads().size(), 1u) << c.what << ": " << e.mLoadError;
    }
}

// Every value the level reader refuses (a cell, a number, a property) would
// be lost, or turned into its fallback, by a save: the level opens read-only
// naming it and the file stays as it is.
TEST_F(Screen_EditorSaveGLTest, ALevelWithARefusedValueOpensReadOnlyNamingIt)
{
    const auto prop = [](const char* name, const char* value) {
        return std::string("<Property name=\"") + name + "\" value=\"" + value + "\"/>";
    };
    // Places one value under test in an otherwise whole level: location and extra go into o1, tail
    // follows o2. The second object is always good, so a refusal can only come from the part a
    // case supplies.
    const auto level = [&](const std::string& location, const std::string& extra, const std::string& tail) {
        return "<?xml version=\"1.0\"?>\n<Objects>\n<Object name=\"o1\">" + location + "<Properties>" +
               prop("Filename", "/Objects/bomb.hs") + prop("Type", "bomb") + extra + "</Properties></Object>\n" +
               "<Object name=\"o2\"><AbsoluteLocation value=\"4 -4\"/><Properties>" +
               prop("Filename", "/Objects/bomb.hs") + prop("Type", "bomb") + "</Properties></Object>\n" + tail +
               "</Objects>\n";
    };
    const std::string at = "<AbsoluteLocation value=\"2 -4\"/>";
    const std::string room = "<Room><AbsoluteLocation value=\"0 0\"/></Room>\n";
    const auto region = [&](const char* topLeft, const char* bottomRight, const std::string& properties) {
        return room + "<Region tlCell=\"" + topLeft + "\" brCell=\"" + bottomRight + "\"><Properties>" + properties +
               "</Properties></Region>\n";
    };
    const std::string velocity = prop("InitialVelocity", "0 1");
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;  // empty: whole, saves
    };
    // Many of these texts would pass a lenient parser: strtod accepts hexadecimal, "nan" and
    // "inf", and reads "30x" as 30. 1e99 is too large for a float, but 1e30 is not, so the range
    // for properties is narrower than the type's. Each reason names the object or section as well
    // as the refused text. The last case uses the same kinds of values within range and must save.
    const Case cases[] = {
        {"a cell out of range", level("<GridLocation value=\"1e99,2\"/>", "", room),
         "object o1: GridLocation \"1e99,2\" is no cell"},
        {"a cell in hexadecimal", level("<GridLocation value=\"0x10,5\"/>", "", room),
         "object o1: GridLocation \"0x10,5\""},
        {"a region corner in hexadecimal", level(at, "", region("0x10,5", "20,30", velocity)),
         "Region tlCell \"0x10,5\" is no cell"},
        {"a region corner with words", level(at, "", region("10,5", "20,30x", velocity)),
         "Region brCell \"20,30x\""},
        {"a location out of range", level("<AbsoluteLocation value=\"1e99 -4\"/>", "", room),
         "object o1: AbsoluteLocation \"1e99 -4\" is no pair of numbers"},
        {"a location not a number", level("<AbsoluteLocation value=\"nan 3\"/>", "", room),
         "object o1: AbsoluteLocation \"nan 3\""},
        {"a location of one number", level("<AbsoluteLocation value=\"3\"/>", "", room),
         "object o1: AbsoluteLocation \"3\""},
        {"a room out of range", level(at, "", "<Room><AbsoluteLocation value=\"inf 0\"/></Room>\n"),
         "the room: AbsoluteLocation \"inf 0\""},
        {"an object's number out of range", level(at, prop("Angle", "1e30"), room),
         "object o1: property Angle value \"1e30\" is out of range"},
        {"a region's number out of range", level(at, "", region("10,5", "20,30", prop("InitialVelocity", "0 1e30"))),
         "a region: property InitialVelocity value \"0 1e30\""},
        {"a level property out of range",
         level(at, "", room + "<Properties>" + prop("TimeLimit", "-inf") + "</Properties>\n"),
         "the level's properties: property TimeLimit"},
        {"a property without a value", level(at, "<Property name=\"Angle\"/>", room),
         "object o1: 1 Property elements without name or value"},
        {"cells, locations and a region in range",
         level("<GridLocation value=\"12,20\"/>", prop("Angle", "30"), region("10,5", "20,30", velocity)), ""},
    };
    files->add("/Levels/whole.png", readPath(std::string(CONTENT_DIR) + "/Levels/test.png"));
    const std::string folder = store + "/Levels";
    const std::string path = folder + "/whole.xml";
    for (const Case& c : cases) {
        // Adds the case's name to every failure below, which is why these checks carry no text of
        // their own.
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(path, std::ios::binary) << c.bytes;

        Screen_Editor& e = openLevel("/Levels/whole.png");
        auto* label = dynamic_cast<Torvane::Widget_Label*>(widget(1000));
        ASSERT_NE(label, nullptr);
        bus->messages.clear();
        press(7);
        if (!*c.reason) {
            EXPECT_FALSE(e.isReadOnly()) << e.mLoadError;
            EXPECT_EQ(uploads().size(), 1u);
            const std::string saved = readPath(path);
            // The region's corners must come back exactly as they were given, not shifted or
            // reordered by the save.
            EXPECT_NE(saved.find("tlCell=\"10,5\" brCell=\"20,30\""), std::string::npos) << saved;
            continue;
        }
        EXPECT_TRUE(e.isReadOnly());
        EXPECT_NE(e.mLoadError.find(c.reason), std::string::npos) << e.mLoadError;
        EXPECT_EQ(label->mText.rfind("Read-only", 0), 0u) << label->mText;
        EXPECT_NE(labelText().find(c.reason), std::string::npos) << labelText();
        EXPECT_TRUE(uploads().empty());
        EXPECT_EQ(readPath(path), c.bytes);
    }
}

// Whatever a save would change, drop or add, wherever the reader took the
// value from, opens the level read-only naming the first such thing, and the
// file stays; a level a save keeps whole saves, and its saved file opens
// editable again.
TEST_F(Screen_EditorSaveGLTest, ALevelASaveWouldChangeOpensReadOnlyNamingTheChange)
{
    struct Case {
        const char* fixture;
        const char* change;  // empty: kept whole, saves
    };
    // These texts are compared in full further down, not searched for as in the tests above, so
    // the wording and the six decimals are part of the expectation.
    const Case cases[] = {
        {"three_number_location.xml",
         "object bomb1: AbsoluteLocation \"1 2 3\" would be saved as \"1.000000 2.000000\""},
        {"two_grid_locations.xml", "object bomb1: 2 locations, a save keeps the last"},
        {"object_unknown_child.xml", "object bomb1: element Fuse is not kept"},
        {"object_unknown_attribute.xml", "object bomb1: attribute colour of Object is not kept"},
        {"second_room.xml", "the level file: a second Room is not kept"},
        {"two_angles.xml", "object bomb1: property Angle is given twice, a save keeps one"},
        {"whole.xml", ""},
        // The loader places these itself: a save writes where the level has them.
        {"cave_off_the_grid.xml", ""},
        {"balloon_on_its_spout.xml", ""},
        // A balloon on its own is placed from its outline, a hair off where
        // its file puts it: a save would move it.
        {"balloon_on_its_own.xml",
         "object bag: AbsoluteLocation \"7.3 -9.1\" would be saved as \"7.300000 -9.100001\""},
    };
    files->add("/Levels/whole.png", readPath(std::string(CONTENT_DIR) + "/Levels/test.png"));
    const std::string folder = store + "/Levels";
    const std::string path = folder + "/whole.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string bytes = EditorTest::fixture(std::string("compared/") + c.fixture);
        // An empty text would open read-only as an empty file, for a reason that has nothing to do
        // with the case.
        ASSERT_FALSE(bytes.empty());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(path, std::ios::binary) << bytes;

        Screen_Editor& e = openLevel("/Levels/whole.png");
        // Separates the two grounds for read-only. The reader reports no loss here, so a refusal
        // must come from comparing the level with what a save would write.
        EXPECT_TRUE(e.mWorld->mLoadLosses.empty()) << "the reader took all of it";
        bus->messages.clear();
        press(7);
        if (!*c.change) {
            EXPECT_FALSE(e.isReadOnly()) << e.mLoadError;
            EXPECT_EQ(uploads().size(), 1u);
            const std::string saved = readPath(path);
            // Kept whole refers to the values and not to the layout: the saved text may differ
            // from the original, and here it must, which also shows that the save really wrote the
            // file.
            EXPECT_NE(saved, bytes);
            Screen_Editor& again = openLevel("/Levels/whole.png");
            EXPECT_FALSE(again.isReadOnly()) << again.mLoadError;
            EXPECT_NE(again._getObject("bomb2"), nullptr);
            continue;
        }
        EXPECT_TRUE(e.isReadOnly());
        EXPECT_EQ(e.mLoadError, c.change);
        EXPECT_EQ(labelText(), std::string("Read-only, not saved: ") + c.change);
        EXPECT_TRUE(uploads().empty());
        EXPECT_EQ(readPath(path), bytes);
    }
}

TEST_F(Screen_EditorSaveGLTest, AnEditedLevelReadsBackToTheSameEntriesAndBytes)
{
    // The fixture level from a content folder of its own, so the saved copy
    // in the store is what the second opening reads.
    files.reset();
    const std::string content = root + "/content";
    std::filesystem::create_directories(content + "/Levels");
    std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Levels/test.png", content + "/Levels/links.png");
    for (const char* name : {"links.xml", "links.editordata"})
        std::ofstream(content + "/Levels/" + name) << EditorTest::fixture(name);
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(content, 2);

    Screen_Editor& e = openLinks();
    // Move, turn, link and group.
    Screen_Editor::_moveObject(object("plate_c"), Vector2(3.25f, -7.5f));
    Screen_Editor::_turnObject(object("conv"), 0.5f);
    select({"drain1", "spoutB"});
    press(11);
    // The fixture's empty group would count as selected and be undone instead.
    e.mGroups.erase(std::remove_if(e.mGroups.begin(), e.mGroups.end(),
                                   [](const std::set<InteractiveObject*>& group) { return group.empty(); }),
                    e.mGroups.end());
    select({"conv", "balloon"});
    press(15);
    // Taken before the save, so it records what the editor held and not what the file made of it.
    // The check for the group guards against an edit that did nothing, which would make the
    // comparison after reopening pass too easily.
    const std::vector<std::string> edited = model();
    ASSERT_NE(std::find(edited.begin(), edited.end(), "group balloon conv"), edited.end());

    press(7);
    const std::string level = readPath(store + "/Levels/links.xml");
    const std::string groups = readPath(store + "/Levels/links.editordata");
    ASSERT_FALSE(level.empty());
    ASSERT_FALSE(groups.empty());

    openLinks();
    EXPECT_EQ(model(), edited);
    // Saving again without an edit must reproduce both files exactly. This catches drift too small
    // for the rounded snapshot, such as a last decimal that moves with every round.
    press(7);
    EXPECT_EQ(readPath(store + "/Levels/links.xml"), level) << "saved again, the same bytes";
    EXPECT_EQ(readPath(store + "/Levels/links.editordata"), groups);
}

// The second save is compared with the first, not with the shipped file, so a save may lay a level
// out differently once but must be stable from then on.
TEST_F(Screen_EditorSaveGLTest, ShippedLevelsReadBackToTheSameEntriesAndBytes)
{
    for (const char* name : {"pump_room", "clean_sweep", "balloon_bay", "switch_door", "fork_in_the_pipe"}) {
        const std::string level = std::string("/Levels/") + name + ".png";
        openLevel(level);
        const std::vector<std::string> opened = model();
        // Two empty snapshots would be equal as well, so a level that opened without entries must
        // fail here.
        ASSERT_FALSE(opened.empty()) << name;
        press(7);
        const std::string saved = readPath(store + "/Levels/" + name + ".xml");
        openLevel(level);
        EXPECT_EQ(model(), opened) << name;
        press(7);
        EXPECT_EQ(readPath(store + "/Levels/" + name + ".xml"), saved) << name;
    }
}

TEST_F(Screen_EditorSaveGLTest, TestPlayWritesTheTemporaryLevelAndPushesTheLevelScreen)
{
    // Only view 2 asks for a platinum run; 0 and 1 both give "0".
    for (int view : {0, 1, 2}) {
        Screen_Editor& e = openLinks();
        e.mPlatinumView = view;
        // Selects something first, so that the empty selection expected after the press shows that
        // the test play cleared it.
        select({"plate_a", "plate_c"});
        ScreensTest::pushedScreens().clear();
        press(2);
        EXPECT_TRUE(std::filesystem::is_regular_file(store + "/metaTemp.xml"));
        EXPECT_TRUE(std::filesystem::is_regular_file(store + "/metaTemp.editordata")) << "the level has groups";
        EXPECT_TRUE(e.mSelection.empty());
        const Torvane::PropertyList keys = topKeys();
        EXPECT_EQ(ScreensTest::pushedScreens(), std::vector<unsigned int>{1});
        EXPECT_EQ(EditorTest::keyText(keys, "PlatinumRun"), view == 2 ? "1" : "0");
        // The screen gets the temporary file for the level's objects, while Level still names the
        // original picture.
        EXPECT_EQ(EditorTest::keyText(keys, "MetaFile"), store + "/metaTemp.xml");
        EXPECT_EQ(EditorTest::keyText(keys, "Level"), "/Levels/links.png");
        EXPECT_EQ(EditorTest::keyText(keys, "Name"), "WIP");
        EXPECT_EQ(EditorTest::keyText(keys, "PackName"), "");
        EXPECT_EQ(EditorTest::keyText(keys, "CameFromEditor"), "1");
        EXPECT_EQ(EditorTest::keyText(keys, "CameraSize"), "64 96");
        EXPECT_TRUE(uploads().empty()) << "nothing uploaded";
        // Drops the pushed level screen so the next round starts from a fresh manager. The loader
        // is installed after the reset, in time for the next opening.
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
    }

    // A level that cannot be written is not played from a stale file.
    Screen_Editor& e = openLinks();
    std::filesystem::remove_all(store);
    std::ofstream(store) << "not a folder";
    ScreensTest::pushedScreens().clear();
    press(2);
    // Runs one update before looking, so that a push put off until the next frame would be noticed
    // too.
    Torvane::ScreenManager::update(0.0f);
    EXPECT_TRUE(ScreensTest::pushedScreens().empty());
    (void)e;
}

} // namespace
