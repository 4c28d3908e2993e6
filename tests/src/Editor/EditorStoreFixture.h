#pragma once

#include "EditorFixture.h"

#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "support/ScreensTestSupport.h"

#include <cstdlib>
#include <filesystem>

// The editor with a user store of its own in a temporary folder, searched
// before the content as in the game, a screen loader that records pushes
// and a recorder of the messages to the host.
namespace EditorTest {

class EditorStoreFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        char pattern[] = "/tmp/editor_store_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        store = root + "/store";
        std::filesystem::create_directories(store);
        Rururuvo::GameSettings::UserStoreBasePath = store;
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(store, 0);
        ScreensTest::installScreenLoader();
        bus = std::make_unique<ScreensTest::BusRecorder>();
    }

    void TearDown() override
    {
        bus.reset();
        EditorFixture::TearDown();
        std::filesystem::remove_all(root);
    }

    // Presses a command button as the widget manager would.
    void press(int id) { editor->handleEvent(id, Torvane::Widget::WidgetActionRet(), widget(id)); }

    // The upload messages sent, as "src -> dest".
    std::vector<std::string> uploads() const
    {
        std::vector<std::string> out;
        for (const Torvane::Message& message : bus->messages)
            if (message.mID == Rururuvo::MID_UploadDropboxFile)
                out.push_back(message.mProperties.getValueForKey("src")->asString() + " -> " +
                              message.mProperties.getValueForKey("dest")->asString());
        return out;
    }

    // The keys of the screen the last push put on the stack.
    Torvane::PropertyList topKeys()
    {
        Torvane::ScreenManager::update(0.0f);
        auto* top = dynamic_cast<ScreensTest::PlainScreen*>(Torvane::ScreenManager::peekTop());
        EXPECT_NE(top, nullptr);
        return top ? top->properties : Torvane::PropertyList();
    }

    std::string root;
    std::string store;
    std::unique_ptr<ScreensTest::BusRecorder> bus;
};

inline std::string keyText(const Torvane::PropertyList& list, const char* key)
{
    const Torvane::Property* value = list.getValueForKey(key);
    return value ? value->asString() : "(absent)";
}

} // namespace EditorTest
