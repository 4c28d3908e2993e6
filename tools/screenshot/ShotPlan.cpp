/*
 * Turns command-line options into a list of timed steps and carries them out on the running game.
 * The parser appends steps in the order given and keeps the settings that are not steps, such as
 * the frame counts and the age, apart from them. The frame handler then works out from the frame
 * number alone which step is due, so no progress is stored between calls. Steps act through the
 * screen manager, the level's world, the message broadcaster or the hooks set by the host. Those
 * hooks must be set before the frame of a step that uses them, or that step does nothing.
 */
#include "ShotPlan.h"

#include "Game/GameSettings.h"
#include "Host/ContentUpdateFlow.h"
#include "Host/HostAlert.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Stories/Screen_MysteryShow.h"
#include "Screens/Stories/Screen_PuppetShow.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Message.h"
#include "World/GameState.h"
#include "World/World.h"

#include <cerrno>
#include <cstdlib>

namespace Rururuvo::Screenshot {

namespace {

// Accepts text only if all of it is a decimal number within low and high, both included; out keeps
// its old value on failure. Empty text is refused up front because strtol would return 0 with end
// at the terminator, which looks like a valid zero.
bool parseWhole(const std::string& text, long low, long high, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would reject a good
    // number. The check matters because an overflowing number comes back clamped to the limit of
    // long, which may still lie within the range.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Keys read as the screens read them: whole numbers as ints, other numbers
// as floats, the rest as text.
Torvane::Property keyValue(const std::string& text)
{
    long whole = 0;
    if (parseWhole(text, -2147483647L, 2147483647L, whole))
        return Torvane::Property(static_cast<int>(whole));
    if (!text.empty()) {
        char* end = nullptr;
        const float number = std::strtof(text.c_str(), &end);
        // The digit test keeps words that strtof understands, such as "inf" and "nan", as text.
        // "1.5" becomes a float, as does a whole number beyond the int range above, such as
        // "3000000000".
        if (*end == '\0' && text.find_first_of("0123456789") != std::string::npos)
            return Torvane::Property(number);
    }
    return Torvane::Property(text);
}

// A double tap on the cut-scene, or else on the mystery show that follows
// the mystery storyline's cut-scene.
void skipShow()
{
    Torvane::Widget::WidgetActionRet tap;
    tap.valInt1 = 3;
    // The cast gives null when the screen is absent or of another type, which leads on to the
    // mystery show. With neither present the step does nothing.
    if (auto* show = dynamic_cast<Screen_PuppetShow*>(Torvane::ScreenManager::getScreenWithName(ST_PuppetShow))) {
        show->handleEvent(Screen_PuppetShow::W_CANVAS, tap, nullptr);
        show->handleEvent(Screen_PuppetShow::W_CANVAS, tap, nullptr);
    } else if (auto* mystery =
                   dynamic_cast<Screen_MysteryShow*>(Torvane::ScreenManager::getScreenWithName(ST_MysteryShow))) {
        mystery->handleEvent(0, tap, nullptr);
        mystery->handleEvent(0, tap, nullptr);
    }
}

// Fills each goal up to its required amount and marks every secondary goal as filled. Without a
// level screen, world or game state it returns quietly, so a step that comes too early has no
// effect and reports nothing.
void winTopLevel()
{
    auto* level = dynamic_cast<Screen_WaterTest*>(Torvane::ScreenManager::getScreenWithName(1));
    if (!level || !level->mWorld || !level->mWorld->mGameState)
        return;
    GameState& state = *level->mWorld->mGameState;
    for (GameState::Goal& goal : state.mGoals)
        goal.current = goal.required;
    for (GameState::SecondaryGoal& duck : state.mSecondaryGoals)
        duck.filled = true;
    // A level judged by its ducks alone is won by them.
    if (state.mGoals.empty())
        state.mGameWon = true;
}

// As the level's mystery drain does once filled.
void enterMysterySide()
{
    auto* level = dynamic_cast<Screen_WaterTest*>(Torvane::ScreenManager::getScreenWithName(1));
    if (level && level->mWorld)
        level->mWorld->_startMysteryLevel();
}

} // namespace

// On failure arguments stays as it was, but steps and settings read before the bad option remain
// in the plan. An option's value is consumed by advancing i, and only when hasValue is true, so
// the index never runs past the end.
bool ShotPlan::parse(std::vector<std::string>& arguments, std::string& error)
{
    std::vector<std::string> rest;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        long number = 0;
        if (arg == "--screen" || arg == "--only-screen") {
            if (!hasValue || !parseWhole(arguments[++i], 1, 1000, number)) {
                error = arg + " needs a screen id";
                return false;
            }
            Step step;
            step.screenId = static_cast<unsigned int>(number);
            step.alone = arg == "--only-screen";
            mSteps.push_back(step);
        } else if (arg == "--key") {
            const std::string pair = hasValue ? arguments[++i] : "";
            const size_t equals = pair.find('=');
            // The key goes to the last step added, whatever non-step options stand between: in
            // "--screen 5 --age 20 --key A=1" it still belongs to screen 5.
            if (mSteps.empty() || (mSteps.back().kind != Step::PushScreen && mSteps.back().kind != Step::SendMessage)) {
                error = "--key belongs to the --screen or --message before it";
                return false;
            }
            // Only the first '=' splits the pair, so "A=b=c" sets A to "b=c". The name may not be
            // empty, but the value may, and is then kept as empty text.
            if (equals == std::string::npos || equals == 0) {
                error = "--key needs NAME=VALUE";
                return false;
            }
            mSteps.back().keys.setValueForKey(pair.substr(0, equals), keyValue(pair.substr(equals + 1)));
        } else if (arg == "--message" || arg == "--download-alert") {
            const bool message = arg == "--message";
            // Both options store one number in the step and differ only in range: a message id may
            // be 0, while the megabytes start at 1.
            if (!hasValue || !parseWhole(arguments[++i], message ? 0 : 1, message ? 1000 : 100000, number)) {
                error = message ? "--message needs a message id" : "--download-alert needs the megabytes offered";
                return false;
            }
            Step step;
            step.kind = message ? Step::SendMessage : Step::DownloadAlert;
            step.number = static_cast<int>(number);
            mSteps.push_back(step);
        } else if (arg == "--level") {
            if (!hasValue || arguments[i + 1].empty()) {
                error = "--level needs a level file such as /Levels/first_dig";
                return false;
            }
            Step step;
            step.kind = Step::PlayLevel;
            step.level = arguments[++i];
            mSteps.push_back(step);
        } else if (arg == "--win") {
            Step step;
            step.kind = Step::WinLevel;
            mSteps.push_back(step);
        } else if (arg == "--mystery-side") {
            Step step;
            step.kind = Step::MysterySide;
            mSteps.push_back(step);
        } else if (arg == "--skip-show") {
            Step step;
            step.kind = Step::SkipShow;
            mSteps.push_back(step);
        } else if (arg == "--lose-graphics") {
            Step step;
            step.kind = Step::LoseGraphics;
            mSteps.push_back(step);
        } else if (arg == "--age") {
            // This is a setting, not a step, so it takes no place in the timing and may stand
            // anywhere among the options.
            if (!hasValue || !parseWhole(arguments[++i], 0, 150, number)) {
                error = "--age needs an age in years (0 leaves the user folder as it is)";
                return false;
            }
            mAge = static_cast<int>(number);
        } else if (arg == "--boot-frames" || arg == "--step-frames") {
            // The lower bound of 1 matters for the step spacing, because atFrame divides by it.
            if (!hasValue || !parseWhole(arguments[++i], 1, 100000, number)) {
                error = arg + " needs a whole number of frames";
                return false;
            }
            (arg == "--boot-frames" ? mFirstFrame : mStepFrames) = static_cast<int>(number);
        } else {
            rest.push_back(arg);
        }
    }
    // What was not recognised goes back in its original order for the game to read.
    arguments = rest;
    return true;
}

// Gives 0 for an empty plan. With the default frames, three steps run at 90, 150 and 210, so the
// result is 90 + 2 * 60 = 210.
int ShotPlan::lastStepFrame() const
{
    return mSteps.empty() ? 0 : mFirstFrame + static_cast<int>(mSteps.size() - 1) * mStepFrames;
}

// Expects to be called once for every frame number: a skipped number loses the step due on it, and
// a repeated one runs it twice. With the default frames, 150 gives (150 - 90) / 60 = step 1, while
// 151 leaves a remainder and does nothing.
void ShotPlan::atFrame(int frame) const
{
    if (frame < mFirstFrame || (frame - mFirstFrame) % mStepFrames != 0)
        return;
    const size_t index = static_cast<size_t>((frame - mFirstFrame) / mStepFrames);
    if (index >= mSteps.size())
        return;
    const Step& step = mSteps[index];
    switch (step.kind) {
    case Step::PushScreen:
        // The stack is emptied before the push, since the new screen would otherwise be popped
        // along with the rest. The commit comes last so that it covers both changes.
        if (step.alone)
            Torvane::ScreenManager::popAllScreens();
        Torvane::ScreenManager::pushScreen(step.screenId, step.keys);
        Torvane::ScreenManager::commitScreenChanges();
        break;
    case Step::PlayLevel:
        GameSettings::goPlayLevel(step.level, -1, {});
        break;
    case Step::WinLevel:
        winTopLevel();
        break;
    case Step::MysterySide:
        enterMysterySide();
        break;
    case Step::SkipShow:
        skipShow();
        break;
    case Step::LoseGraphics:
        // Calling an empty std::function would throw, so without the hook the step is passed over.
        if (mLoseGraphics)
            mLoseGraphics();
        break;
    case Step::SendMessage: {
        Torvane::Message message(Torvane::MC_APPLICATION, step.number);
        message.mProperties = step.keys;
        Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
        break;
    }
    // The megabytes are widened to 64 bits before being turned into bytes: the largest accepted
    // value, 100000, gives 104857600000, which does not fit in 32 bits.
    case Step::DownloadAlert:
        // As the content flow asks once the network is reached, Wi-Fi note and all.
        if (mAlerts)
            mAlerts->showAlert(ContentUpdateFlow::downloadAlert(static_cast<uint64_t>(step.number) * 1048576u, 1));
        break;
    }
}

// The defaults named in this text repeat the initial values of mAge, mFirstFrame and mStepFrames,
// so they have to be changed together.
std::string ShotPlan::help()
{
    return "Screenshot options (each step runs STEP frames after the one before,\n"
           "the first once the main menu has booted):\n"
           "  --screen ID        push the screen with this id\n"
           "  --only-screen ID   push it in place of every screen on the stack\n"
           "  --key NAME=VALUE   a key of the --screen or --message before it (repeatable)\n"
           "  --level FILE       play a level as the level chooser does (/Levels/first_dig)\n"
           "  --win              fill the goals of the level being played\n"
           "  --mystery-side     leave the level being played for its mystery side\n"
           "  --skip-show        skip the cut-scene (or else the mystery show) with a double tap\n"
           "  --lose-graphics    lose the GL context as a device can (the restore screen)\n"
           "  --message ID       send the game the host's message with this id\n"
           "  --download-alert MB  open the host's alert offering a download of MB megabytes\n"
           "  --age YEARS        player age stored before the start (default 30; 0: none)\n"
           "  --boot-frames N    frame of the first step (default 90)\n"
           "  --step-frames N    frames between steps (default 60)\n";
}

} // namespace Rururuvo::Screenshot
