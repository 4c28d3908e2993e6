/*
 * Stands in for what surrounds a screen under test: a notification presenter stepped by the test,
 * a receiver that stores application messages and can reply to them, and a loader that builds
 * screens from a table of makers. When the screen manager asks for an id, loadScreen logs it and
 * hands back the maker's screen or a PlainScreen. The maker table and the push log are shared by
 * the whole process and emptied by installScreenLoader, so a test installs the loader first and
 * enters its makers afterwards.
 */
#pragma once

#include "Graphics/GUI/Widget_Label.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/Notification.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/Callback.h"
#include "Utilities/Message.h"
#include "Utilities/MessageReceiver.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ScreensTest {

// A presenter whose steps the test decides: goNotify enters, the next update
// shows, a leaving presenter is done one update later.
class ScriptedPresenter : public Rururuvo::Notification {
public:
    struct Shown {
        std::string text;
        float duration;
        // False for the overload without a position; position is then only a default value.
        bool positioned;
        Torvane::Vector2 position;
    };

    ScriptedPresenter()
    {
        mLabel = new Torvane::Widget_Label(1, Torvane::Vector2(160.0f, 440.0f), Torvane::Vector2(200.0f, 40.0f));
        mWidgetMgr.addWidget(mLabel, 0);
        mInBehavior.mLength = 0.5f;
    }

    // One call makes at most one step and the time passed is ignored. After goNotify the first
    // call returns NS_SHOWING and later calls keep returning it, since mDuration is not counted
    // down here; goToNextState must move it to NS_LEAVING before another update gives NS_HIDDEN.
    int update(float) override
    {
        ++updates;
        if (mState == NS_ENTERING)
            mState = NS_SHOWING;
        else if (mState == NS_LEAVING)
            mState = NS_HIDDEN;
        return mState;
    }
    void draw(Torvane::SpriteBatch&) override { ++draws; }
    void goNotify(const std::string& text, float duration) override
    {
        shown.push_back(Shown{text, duration, false, Torvane::Vector2()});
        _show(text, duration);
    }
    void goNotify(const std::string& text, float duration, Torvane::Vector2 position) override
    {
        shown.push_back(Shown{text, duration, true, position});
        _show(text, duration);
    }
    // Unlike update, this also takes NS_SHOWING on to NS_LEAVING; in a state outside these three
    // it does nothing.
    void goToNextState() override
    {
        if (mState == NS_ENTERING)
            mState = NS_SHOWING;
        else if (mState == NS_SHOWING)
            mState = NS_LEAVING;
        else if (mState == NS_LEAVING)
            mState = NS_HIDDEN;
    }
    void reloadFonts() override { ++fontReloads; }
    void reloadWidgets() override {}
    void touchDown(int finger, Torvane::Vector2) override { touches.push_back("down" + std::to_string(finger)); }
    void touchMoved(int finger, Torvane::Vector2, Torvane::Vector2) override
    {
        touches.push_back("moved" + std::to_string(finger));
    }
    void touchUp(int finger, Torvane::Vector2) override { touches.push_back("up" + std::to_string(finger)); }
    void widgetsLoaded() override {}

    std::vector<Shown> shown;
    std::vector<std::string> touches;
    int updates = 0;
    int draws = 0;
    int fontReloads = 0;

private:
    void _show(const std::string& text, float duration)
    {
        mLabel->mText = text;
        mDuration = duration;
        mState = NS_ENTERING;
    }
};

// Records every application message; answers may be scripted per id, sent
// from inside the delivery as the host does.
class BusRecorder : public Torvane::MessageReceiver {
public:
    BusRecorder() : Torvane::MessageReceiver(Torvane::MC_APPLICATION) {}

    bool messageRx(const Torvane::Message& message) override
    {
        // Stored before the answer runs, so a reply delivered from inside it lands after its
        // request: request at index 0, reply at index 1.
        messages.push_back(message);
        auto answer = answers.find(message.mID);
        if (answer != answers.end())
            answer->second(message);
        return false;
    }

    int count(int id) const
    {
        int n = 0;
        for (const Torvane::Message& message : messages)
            n += message.mID == id;
        return n;
    }
    // Searches from the newest back and gives null when the id was not heard. The pointer goes
    // into messages, so use it before another message is stored.
    const Torvane::Message* last(int id) const
    {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->mID == id)
                return &*it;
        return nullptr;
    }

    std::vector<Torvane::Message> messages;
    std::map<int, std::function<void(const Torvane::Message&)>> answers;
};

// A plain screen under any id, for the stack around the screens under test.
class PlainScreen : public Rururuvo::VLScreen {
public:
    explicit PlainScreen(unsigned int id) : VLScreen(id) {}
    void loadPropertyList(const Torvane::PropertyList& list) override { properties = list; }
    void enter() override { ++enters; }
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    int enters = 0;
    Torvane::PropertyList properties;
};

// Screens the loader makes, by id; ids without a maker get a PlainScreen.
inline std::map<unsigned int, std::function<Torvane::GameScreen*()>>& screenMakers()
{
    // A static inside an inline function, so one map serves all the source files that include this
    // header.
    static std::map<unsigned int, std::function<Torvane::GameScreen*()>> makers;
    return makers;
}

// Every push the loader served, with its id.
inline std::vector<unsigned int>& pushedScreens()
{
    static std::vector<unsigned int> pushed;
    return pushed;
}

// data must point to a ScreenLoadParams; the result goes back through its screen field. The id is
// logged before the maker runs.
inline void loadScreen(void* data)
{
    auto* load = static_cast<Torvane::ScreenManager::ScreenLoadParams*>(data);
    pushedScreens().push_back(load->screenName);
    auto maker = screenMakers().find(load->screenName);
    load->screen = maker != screenMakers().end() ? maker->second() : new PlainScreen(load->screenName);
}

inline void installScreenLoader()
{
    screenMakers().clear();
    pushedScreens().clear();
    Torvane::ScreenManager::addScreenLoader(
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&loadScreen)), 50);
}

// A snapshot in the order mScreenStack holds the screens; it does not follow later changes to the
// stack.
inline std::vector<unsigned int> stackIds()
{
    std::vector<unsigned int> ids;
    for (Torvane::GameScreen* screen : Torvane::ScreenManager::mScreenStack)
        ids.push_back(screen->mName);
    return ids;
}

} // namespace ScreensTest
