#pragma once

#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/PropertyList.h"

#include <string>
#include <vector>

namespace ScreenTestSupport {

// Every call a test screen receives, as "<name>:<call>", in order.
inline std::vector<std::string>& callLog()
{
    // A local static of an inline function is one object for the whole program, so all sources
    // that include this header share the same log.
    static std::vector<std::string> log;
    return log;
}

inline void record(unsigned int name, const std::string& call)
{
    callLog().push_back(std::to_string(name) + ":" + call);
}

// A screen that records its calls. Its behaviour comes from its property
// list, as a real screen's would: "poppable" 0, "updateBelow" 0 and
// "passInput" 1 change the flags, "pushOnEnter" queues a push from enter(),
// "covers" is its covering layer.
class RecordingScreen : public Torvane::GameScreen {
public:
    explicit RecordingScreen(unsigned int name) : GameScreen(name) {}
    // Logged from the destructor so that a test can see when a screen is freed, relative to its
    // exit() and to the calls other screens get.
    ~RecordingScreen() override { record(mName, "deleted"); }

    void loadPropertyList(const Torvane::PropertyList& properties) override
    {
        record(mName, "load");
        // A missing key leaves the member as it was, so an empty list gives a screen with default
        // behaviour.
        if (const Torvane::Property* value = properties.getValueForKey("poppable"))
            mPoppable = value->asInt() != 0;
        if (const Torvane::Property* value = properties.getValueForKey("updateBelow"))
            mUpdateBelow = value->asInt() != 0;
        if (const Torvane::Property* value = properties.getValueForKey("passInput"))
            mPassInput = value->asInt() != 0;
        if (const Torvane::Property* value = properties.getValueForKey("covers"))
            mCoveringLayer = value->asInt();
        if (const Torvane::Property* value = properties.getValueForKey("pushOnEnter"))
            mPushOnEnter = static_cast<unsigned int>(value->asInt());
    }
    void enter() override
    {
        record(mName, "enter");
        // Zero means no push, so screen 0 can't be requested this way. The push is made from
        // inside enter(), while the manager is still applying its queue.
        if (mPushOnEnter)
            Torvane::ScreenManager::pushScreen(mPushOnEnter);
    }
    void exit() override { record(mName, "exit"); }
    void beingStacked() override { record(mName, "stacked"); }
    void regainedTop() override { record(mName, "regainedTop"); }
    void recreateGraphicsContext() override { record(mName, "recreate"); }
    void update(float, bool isTopScreen) override { record(mName, isTopScreen ? "update(top)" : "update"); }
    void draw(int layer) override { record(mName, "draw" + std::to_string(layer)); }
    void touchDown(int finger, Torvane::Vector2 p) override { record(mName, "down" + _touch(finger, p)); }
    void touchMoved(int finger, Torvane::Vector2 p, Torvane::Vector2 previous) override
    {
        record(mName, "moved" + _touch(finger, p) + "from" + _point(previous));
    }
    void touchUp(int finger, Torvane::Vector2 p) override { record(mName, "up" + _touch(finger, p)); }
    void backKeyPressed() override { record(mName, "back"); }
    void accelerometerChanged(float x, float y, float z) override
    {
        record(mName, "accel(" + _number(x) + "," + _number(y) + "," + _number(z) + ")");
    }
    // This query and consumesInput() stay out of the log, so how often the manager asks them
    // doesn't change the expected lists.
    int coveringLayer() const override { return mCoveringLayer; }
    bool consumesInput() override { return mPassInput ? false : GameScreen::consumesInput(); }
    void notifyTransitionPhaseChange(unsigned int phase) override { record(mName, "phase" + std::to_string(phase)); }

private:
    // Truncates toward zero to keep decimals out of the log: 160.0 gives "160", but 0.25 gives
    // "0". Tests should therefore use values that come out whole.
    static std::string _number(float v) { return std::to_string(static_cast<int>(v)); }
    static std::string _point(Torvane::Vector2 p) { return "(" + _number(p.x) + "," + _number(p.y) + ")"; }
    static std::string _touch(int finger, Torvane::Vector2 p) { return "#" + std::to_string(finger) + _point(p); }

    bool mPassInput = false;
    // Layers count from 0, so -1 covers none of them.
    int mCoveringLayer = -1;
    unsigned int mPushOnEnter = 0;
};

// Makes recording screens for the names 1 to 9.
inline void loadRecordingScreen(void* data)
{
    auto* params = static_cast<Torvane::ScreenManager::ScreenLoadParams*>(data);
    // Any other name sets the result to null, which lets a test push a screen that can't be made,
    // such as 42.
    params->screen = params->screenName >= 1 && params->screenName <= 9 ? new RecordingScreen(params->screenName)
                                                                         : nullptr;
}

} // namespace ScreenTestSupport
