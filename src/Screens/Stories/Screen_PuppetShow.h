#pragma once

#include "Containers/SharedPtr.h"
#include "Screens/Base/VLScreen.h"
#include "Screens/Stories/ParallaxPuppetShow.h"
#include "Utilities/PropertyList.h"

#include <string>

namespace Torvane {
class SoundEffectInstance;
}

namespace Rururuvo {

// Plays one cut-scene full screen, with an optional fading title and a
// soundtrack; two taps skip it. Afterwards the whole stack is replaced by the
// screen asked to come next (under the curtain and the mystery show when the
// show belongs to the mystery storyline).
class Screen_PuppetShow : public VLScreen {
public:
    static constexpr const char* RESTART_SHOW = "/PuppetShows/intro_01.ps";

    enum WidgetIds { W_CANVAS = 0, W_RESTART = 1, W_TITLE = 2, W_SKIP_PROMPT = 3 };

    Screen_PuppetShow();

    void loadPropertyList(const Torvane::PropertyList& properties) override;
    void enter() override;
    void exit() override;
    void update(float elapsed, bool isTop) override;
    void draw(int layer) override;
    void beingStacked() override;
    void regainedTop() override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget) override;

    // Only "/PuppetShows/<letters, digits, _>.ps": the name arrives from
    // callers that pass on outside keys.
    static bool isShowPath(const std::string& path);

    void _gotSoundtrack(void* params);
    void _fileExists(void* params);
    void _leave(const char* eventName);
    void _pushNextScreens(int screenId);
    void _updateTitle();

    ParallaxPuppetShow mShow;
    float mSkipTimer;
    bool mFinished;
    int mNextScreen;
    int mNextScreenFailsafe;
    Torvane::PropertyList mProperties;
    int mSoundtrackID;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mSoundtrack;
    std::string mTitleText;
    float mTitleDuration;
    // The script is missing: the next frame goes to the fail-safe screen.
    bool mFailsafePending;
};

} // namespace Rururuvo
