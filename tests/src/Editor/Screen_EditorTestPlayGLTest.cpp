/*
 * Runs the round trip from the editor to the level screen and back on a real screen stack. The
 * fixture points the user store at a fresh temporary directory and registers a maker for screen 8.
 * The test pushes the editor, moves the drain and triggers widget 2, which writes the level to the
 * store. It then checks that the screen now on top plays the moved drain, and that the back key
 * uncovers the same editor object.
 */
#include "src/Screens/Level/WaterTestInputFixture.h"

#include "Editor/Screen_Editor.h"
#include "Screens/Level/Screen_WaterTest.h"

#include <cstdlib>
#include <filesystem>

namespace {

using Rururuvo::Screen_Editor;
using Torvane::Vector2;

// The editor and the level screen on one stack, as the game runs them.
class Screen_EditorTestPlayGLTest : public LevelInputSupport::LevelInputTest {
protected:
    void SetUp() override
    {
        LevelInputSupport::LevelInputTest::SetUp();
        // mkdtemp overwrites the X characters in place, so the pattern must be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/editor_play_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        store = pattern;
        Rururuvo::GameSettings::UserStoreBasePath = store;
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(store, 0);
        ScreensTest::screenMakers()[8] = [] { return new Screen_Editor(); };
    }

    void TearDown() override
    {
        LevelInputSupport::LevelInputTest::TearDown();
        std::filesystem::remove_all(store);
    }

    std::string store;
};

TEST_F(Screen_EditorTestPlayGLTest, TheEditedLevelPlaysAndEscapeComesBack)
{
    playerDatabase();
    Torvane::PropertyList keys;
    keys.setValueForKey("Level", Torvane::Property("/Levels/dig_to_win.png"));
    Torvane::ScreenManager::pushScreen(8, keys);
    Torvane::ScreenManager::commitScreenChanges();
    Torvane::ScreenManager::update(0.0f);
    auto* editor = dynamic_cast<Screen_Editor*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(editor, nullptr);
    Rururuvo::InteractiveObject* drain = editor->_getObject("drain");
    ASSERT_NE(drain, nullptr);
    // Any spot other than the shipped one would do, since the played level is later searched for a
    // drain at exactly these coordinates.
    Screen_Editor::_moveObject(drain, Vector2(3.5f, -6.25f));

    editor->handleEvent(2, Torvane::Widget::WidgetActionRet(), editor->mWidgetMgr->getWidget(2));
    EXPECT_TRUE(std::filesystem::is_regular_file(store + "/metaTemp.xml"));
    Torvane::ScreenManager::update(0.0f);
    screen = dynamic_cast<Rururuvo::Screen_WaterTest*>(Torvane::ScreenManager::peekTop());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mCameFromEditor);
    Rururuvo::InteractiveObject* played = nullptr;
    for (Rururuvo::InteractiveObject* object : screen->mWorld->mObjects)
        if (std::string(object->getName()) == "drain")
            played = object;
    ASSERT_NE(played, nullptr);
    EXPECT_NEAR(played->getWorldPosition().x, 3.5f, 1e-4f) << "the level plays as edited";
    EXPECT_NEAR(played->getWorldPosition().y, -6.25f, 1e-4f);

    screen->mTitleTimer = 0.0f;
    screen->mFocusTimer = 0.0f;
    frames(2);
    Torvane::ScreenManager::mBackKeyPressed = true;
    frames(2);
    EXPECT_EQ(Torvane::ScreenManager::getScreenWithName(1), nullptr);
    // Comparing pointers shows that the editor stayed on the stack underneath and was not built
    // anew.
    EXPECT_EQ(Torvane::ScreenManager::peekTop(), editor) << "back in the editor";
}

} // namespace
