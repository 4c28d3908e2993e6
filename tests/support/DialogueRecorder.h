#pragma once

#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"

#include <vector>

namespace TestSupport {

// Stands in for the dialogue screen (12): keeps the property list of every
// dialogue the screen manager creates.
class DialogueRecorder {
public:
    static constexpr unsigned int DIALOGUE_SCREEN = 12;

    static std::vector<Torvane::PropertyList>& shown()
    {
        static std::vector<Torvane::PropertyList> lists;
        return lists;
    }

    // Registers the loader on a freshly reset screen manager.
    static void install()
    {
        shown().clear();
        Torvane::ScreenManager::addScreenLoader(
            Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&_load)), 50);
    }

private:
    class Screen : public Torvane::GameScreen {
    public:
        explicit Screen(unsigned int name) : GameScreen(name) {}
        void loadPropertyList(const Torvane::PropertyList& properties) override { shown().push_back(properties); }
        void enter() override {}
        void exit() override {}
        void update(float, bool) override {}
        void draw(int) override {}
    };

    static void _load(void* data)
    {
        auto* params = static_cast<Torvane::ScreenManager::ScreenLoadParams*>(data);
        params->screen = params->screenName == DIALOGUE_SCREEN ? new Screen(params->screenName) : nullptr;
    }
};

} // namespace TestSupport
