#pragma once

#include "Utilities/PropertyList.h"

#include <functional>
#include <string>
#include <vector>

namespace Rururuvo {
class HostAlertPresenter;
}

namespace Rururuvo::Screenshot {

// What the screenshot tool does to the running game, one step every few
// frames once the main menu has booted: push a screen with its keys, play a
// level the way the level chooser does, skip the cut-scene playing as a
// player's double tap does, fill the goals of the level on top so that it
// is won and shows its results, leave that level for its mystery side as its
// filled mystery drain does, lose the GL context, send the game a message as
// the host does, or open the host's alert asking to download content.
class ShotPlan {
public:
    struct Step {
        enum Kind { PushScreen, PlayLevel, WinLevel, MysterySide, LoseGraphics, SkipShow, SendMessage, DownloadAlert } kind =
            PushScreen;
        unsigned int screenId = 0;
        // The message's id, or the megabytes the alert offers.
        int number = 0;
        // The screen replaces the whole stack, as screens that take the game
        // over are opened (the level editor).
        bool alone = false;
        // The screen's keys, or the message's properties.
        Torvane::PropertyList keys;
        std::string level;
    };

    // Takes the tool's own options out of arguments and leaves the game's
    // options in place. False with error set on a malformed option.
    bool parse(std::vector<std::string>& arguments, std::string& error);

    // The frame the first step waits for and the frames between steps.
    int firstFrame() const { return mFirstFrame; }
    int stepFrames() const { return mStepFrames; }
    // The last frame a step runs on: shots must run past it.
    int lastStepFrame() const;
    // Player age written to the user folder before the start; 0 leaves the
    // folder as it is (a fresh folder then shows the age gate).
    int age() const { return mAge; }
    const std::vector<Step>& steps() const { return mSteps; }

    // Runs the step due at this frame, if any.
    void atFrame(int frame) const;
    // How the host loses its GL context, for --lose-graphics.
    void setLoseGraphics(std::function<void()> lose) { mLoseGraphics = std::move(lose); }
    // The host's modal, for --download-alert.
    void setAlerts(HostAlertPresenter* alerts) { mAlerts = alerts; }

    static std::string help();

private:
    std::vector<Step> mSteps;
    std::function<void()> mLoseGraphics;
    HostAlertPresenter* mAlerts = nullptr;
    int mFirstFrame = 90;
    int mStepFrames = 60;
    int mAge = 30;
};

} // namespace Rururuvo::Screenshot
