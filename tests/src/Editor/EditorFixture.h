/*
 * Prepares the engine for editor tests at 320 by 480 and gives them short ways to reach the
 * editor's objects, entries and widgets. SetUp clears state the engine keeps in statics, loads the
 * shipped content and puts one fixture level in memory. A test then calls open or openLinks, and
 * the other helpers work on the editor built there, so they must not be used before it. TearDown
 * removes the editor first and then what it was built on.
 */
#pragma once

#include "support/ShippedContentFixture.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Editor/Screen_Editor.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GraphicsGL.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectKindRegistry.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Torvane/Graphics/TextureTestSupport.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "Utilities/ValueTweaker.h"
#include "support/HeadlessGL.h"
#include "support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// The editor on the shipped content, with the fixture levels of
// tests/fixtures/levels/editor served from memory under /Levels.
namespace EditorTest {

// Also used for PNG images, so the bytes are read in binary mode. A file that cannot be opened
// gives an empty string.
inline std::string readPath(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string fixture(const std::string& name)
{
    return readPath(std::string(TEST_FIXTURES_DIR) + "/levels/editor/" + name);
}

class EditorFixture : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }

    void SetUp() override
    {
        TestSupport::GLTest::SetUp();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
        Torvane::GraphicsGL::resetState();
        Torvane::ValueTweaker::reset();
        Torvane::SoundManager::teardown();
        // A fixed seed makes random choices repeat from run to run.
        Torvane::Random::seed(1);
        ShippedContent::load(CONTENT_DIR);
        Rururuvo::registerObjectKinds();
        Rururuvo::InteractiveObject::resetDefaultPropertiesCallbacks();
        files = std::make_unique<TestSupport::MemoryFiles>(10);
        // The terrain of the shipped test level under the fixture's name.
        files->add("/Levels/links.png", readPath(std::string(CONTENT_DIR) + "/Levels/test.png"));
        files->add("/Levels/links.xml", fixture("links.xml"));
        files->add("/Levels/links.editordata", fixture("links.editordata"));
    }

    void TearDown() override
    {
        // The editor goes first, while the managers and the content it was using still exist.
        editor.reset();
        Torvane::ScreenManager::reset();
        Torvane::CharacterManager::reset();
        Rururuvo::InteractiveObject::resetDefaultPropertiesCallbacks();
        files.reset();
        Torvane::SoundManager::teardown();
        Torvane::ValueTweaker::reset();
        ShippedContent::unload();
        TestSupport::restoreDefaultGLState();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // Builds and enters an editor as the screen manager would.
    Rururuvo::Screen_Editor& open(const Torvane::PropertyList& keys)
    {
        // The old editor is destroyed before the new one is built, so two do not exist side by
        // side. References and object pointers taken from an earlier open are invalid from here
        // on.
        editor.reset();
        editor = std::make_unique<Rururuvo::Screen_Editor>();
        // The keys have to be in place before enter, since they name the level to open.
        editor->loadPropertyList(keys);
        editor->enter();
        return *editor;
    }

    Rururuvo::Screen_Editor& openLinks()
    {
        Torvane::PropertyList keys;
        keys.setValueForKey("Level", Torvane::Property("/Levels/links.png"));
        return open(keys);
    }

    // An unknown name fails the test but does not stop it; the caller then gets null.
    Rururuvo::InteractiveObject* object(const std::string& name) const
    {
        Rururuvo::InteractiveObject* found = editor->_getObject(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Returns the editor's own entry, not a copy, so writing through it changes the editor. The
    // name must belong to an object that has an entry.
    Rururuvo::Screen_Editor::ObjectData& entry(const std::string& name)
    {
        Rururuvo::Screen_Editor::ObjectData* found = editor->_entryOf(object(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // Selects the named objects one after the other, as taps on them would
    // (without their groups).
    void select(std::initializer_list<const char*> names)
    {
        // Starts from an empty selection, so nothing selected earlier is carried over.
        editor->selectObject(nullptr, false);
        for (const char* name : names)
            editor->selectObject(object(name), false);
    }

    Torvane::Widget* widget(int id) { return editor->mWidgetMgr->getWidget(id); }

    // The label's text as one line: the label wraps what it cannot show
    // whole at its size, at a space it keeps or replaces.
    std::string labelText()
    {
        auto* label = dynamic_cast<Torvane::Widget_Label*>(widget(1000));
        EXPECT_NE(label, nullptr);
        std::string text;
        // If the widget is not a label, the loop runs over an empty string and the result is
        // empty.
        for (char c : label ? label->mText : std::string()) {
            // A line break counts as a space and runs of spaces shrink to one, so "one \ntwo" and
            // "one\ntwo" both read "one two". Tests can then compare text without knowing where it
            // wrapped.
            if (c == '\n')
                c = ' ';
            if (!(c == ' ' && !text.empty() && text.back() == ' '))
                text += c;
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

    // Held by pointer so that TearDown can choose when each is destroyed, rather than leaving it
    // to the end of the fixture.
    std::unique_ptr<TestSupport::MemoryFiles> files;
    std::unique_ptr<Rururuvo::Screen_Editor> editor;
    int32_t mSavedSeverity = 0;
};

} // namespace EditorTest
