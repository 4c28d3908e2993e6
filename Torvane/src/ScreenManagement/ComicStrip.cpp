/*
 * Plays a row of comic panels by moving one camera across them. addPanel stores the settings in
 * parallel lists, advancePanel aims the camera controller at the next panel, update drives the
 * timer, sounds, shake and the change to the following panel, and draw shows the panel with its
 * neighbours to the right. mNextPanel is one past the panel on show and 0 means not started, so
 * advancePanel or handleTouch has to be called once panels are added before update does any work.
 */
#include "ScreenManagement/ComicStrip.h"

#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

namespace Torvane {

namespace {

// The fallback is used when the key is absent; a value that is present goes through read, which
// picks the type to convert to.
template <typename T, typename Read>
T readOr(const PropertyList& properties, const char* key, T fallback, Read read)
{
    const Property* value = properties.getValueForKey(key);
    return value ? read(*value) : fallback;
}

} // namespace

ComicStrip::ComicStrip()
    : mNextPanel(0), mPanelCount(0), mPanelTimer(0.0f), mNextSound(0), mFirstSound(0),
      mCamera(new Camera(ScreenCoord::sScreenSize * 0.5f, ScreenCoord::sScreenSize)),
      mCameraController(new CameraController()), mRunningTransition(nullptr)
{
    mCameraController->initCamera(mCamera);
}

ComicStrip::~ComicStrip()
{
    delete mRunningTransition;
    // The controller was given the camera in the constructor, so it goes first.
    delete mCameraController;
    delete mCamera;
}

// Every list except the two sound lists gains one entry per call, which keeps a panel's settings
// under one index. A new per-panel list must be filled here on each call too.
void ComicStrip::addPanel(SharedPtr<Texture> texture, PropertyList properties)
{
    const Vector2 screen = ScreenCoord::sScreenSize;
    const Rect fullView(Vector2::Zero, screen);
    auto asVector = [](const Property& p) { return p.asVector2(); };
    auto asRect = [](const Property& p) { return p.asRect(); };
    auto asFloat = [](const Property& p) { return p.asFloat(); };
    auto asInt = [](const Property& p) { return p.asInt(); };

    mTextures.push_back(texture);
    // Panels stand side by side, one screen width apart, placed by their centres: at a width of
    // 800, panel 0 is at x = 400 and panel 1 at x = 1200.
    mPositions.push_back(Vector2(screen.x * (static_cast<float>(mPanelCount) + 0.5f), 0.0f));
    mSizes.push_back(readOr(properties, "Size", screen, asVector));
    mStartViews.push_back(readOr(properties, "StartRect", fullView, asRect));
    mEndViews.push_back(readOr(properties, "EndRect", fullView, asRect));
    mPrePauses.push_back(readOr(properties, "PrePause", 0.0f, asFloat));
    mPostPauses.push_back(readOr(properties, "PostPause", 0.0f, asFloat));
    mDurations.push_back(readOr(properties, "Duration", 5.0f, asFloat));
    mTransitions.push_back(readOr(properties, "Transition", NO_TRANSITION, asInt));
    mTransitionLengths.push_back(readOr(properties, "TransitionLength", 1.0f, asFloat));

    int sounds = 0;
    // Sounds are numbered from 0 and the first missing SoundIndex ends the list, so entries after
    // a gap in the numbers are not read.
    for (;; ++sounds) {
        const std::string number = StringHelper::intToStr(sounds);
        const Property* group = properties.getValueForKey("SoundIndex" + number);
        if (!group)
            break;
        const Property* delay = properties.getValueForKey("SoundDelay" + number);
        if (!delay)
            Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                           "Comic panel %d: SoundIndex%s has no SoundDelay%s, playing it at once\n", mPanelCount,
                           number.c_str(), number.c_str());
        // The sounds of all panels share these two flat lists; mSoundCounts tells how many belong
        // to each panel.
        mSoundGroups.push_back(group->asInt());
        mSoundDelays.push_back(delay ? delay->asFloat() : 0.0f);
    }
    mSoundCounts.push_back(sounds);

    mCameraShakes.push_back(readOr(properties, "CameraShake", 0, asInt));
    mCameraShakeDelays.push_back(readOr(properties, "CameraShakeDelay", 0.0f, asFloat));
    // Raised last, because the position and the log message above use it as this panel's index.
    ++mPanelCount;
}

// Returns false past the last panel and then leaves the state untouched. Otherwise the camera
// jumps to the start view and glides to the end view, and the panel's timer and sounds start over.
bool ComicStrip::advancePanel()
{
    if (mNextPanel >= mPanelCount)
        return false;
    const int k = mNextPanel;
    mFirstSound = 0;
    // The panel's first sound comes after those of the panels before it: with counts 2, 0 and 3,
    // panel 2 starts at index 2.
    for (int i = 0; i < k; ++i)
        mFirstSound += mSoundCounts[i];
    mNextSound = 0;
    // A touch can cut a panel short, so movements still queued for it are dropped before the new
    // ones are set.
    mCameraController->clearQueue();
    mCameraController->setMovement(mPositions[k] + mStartViews[k].position, mStartViews[k].size);
    mCameraController->queueMovement(mPositions[k] + mEndViews[k].position, mEndViews[k].size, mDurations[k],
                                     mPrePauses[k], mPostPauses[k], false);
    mNextPanel = k + 1;
    mPanelTimer = 0.0f;
    return true;
}

// Leaves the given panel, through its transition or with a direct cut. Call it with no transition
// running, since mRunningTransition is overwritten without being deleted.
void ComicStrip::_startTransition(int panel)
{
    if (mTransitions[panel] != NO_TRANSITION) {
        TransitionLoader::TransitionLoadParams params = {static_cast<uint32_t>(mTransitions[panel]), nullptr};
        TransitionLoader::transitionFromNameDefault(&params);
        if (params.transition) {
            mRunningTransition = params.transition;
            mRunningTransition->setup(mTransitionLengths[panel]);
            // The panel does not change yet: update calls advancePanel when the transition reaches
            // its middle phase.
            return;
        }
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "Comic panel %d: no transition of type %d, cutting\n",
                       panel, mTransitions[panel]);
    }
    advancePanel();
}

bool ComicStrip::update(float elapsedSec)
{
    // Nothing started (no panels): nothing to show.
    if (mNextPanel == 0)
        return true;
    const int s = mNextPanel - 1;

    mPanelTimer += elapsedSec;
    mCamera->update(elapsedSec);
    mCameraController->update(elapsedSec);

    if (!mCameraController->isAnimating() && !mRunningTransition)
        _startTransition(s);

    if (mRunningTransition) {
        const unsigned int phase = mRunningTransition->update(elapsedSec);
        if (phase == Transition::TP_DONE) {
            delete mRunningTransition;
            mRunningTransition = nullptr;
        } else if (phase == Transition::TP_MIDDLE) {
            advancePanel();
        }
    }

    // The panel on show may have changed above.
    const int shown = mNextPanel - 1;
    // One sound at most starts per update, in list order, so a sound with a short delay still
    // waits for those listed before it. The timer restarts with each panel, so delays count from
    // the panel's start.
    if (mNextSound < mSoundCounts[shown]) {
        const size_t sound = static_cast<size_t>(mFirstSound + mNextSound);
        if (mPanelTimer >= mSoundDelays[sound]) {
            _playSound(mSoundGroups[sound]);
            ++mNextSound;
        }
    }

    // Held by reference so that clearing it makes the shake happen once. Values other than 0, 1
    // and 2 are cleared without shaking.
    int& shake = mCameraShakes[shown];
    if (shake != 0 && mPanelTimer >= mCameraShakeDelays[shown]) {
        if (shake == 1 || shake == 2)
            mCamera->halfShake(1.5f, 4.0f, 0.5f);
        shake = 0;
    }

    return !mCameraController->isAnimating() && mNextPanel >= mPanelCount;
}

void ComicStrip::draw(SpriteBatch& batch)
{
    if (mNextPanel == 0)
        return;
    mCamera->updateViewport();
    const int s = mNextPanel - 1;
    // The panel on show and up to two after it are drawn, so the next ones are there when the view
    // reaches past the current panel.
    for (int k = s; k < s + 3 && k < mPanelCount; ++k) {
        if (!mTextures[k].get())
            continue;
        batch.drawQuad(1, mTextures[k], Vector2(mPositions[k].x, -mPositions[k].y), 0.0f,
                       Vector2(mSizes[k].x, -mSizes[k].y), Color::White, VCBM_MODULATE);
    }
    if (mRunningTransition) {
        // Panels queued so far are flushed before the viewport is restored, so they keep the
        // camera's view while the transition is drawn without it.
        batch.flush();
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        mCamera->restoreViewport();
        mRunningTransition->draw();
    }
}

// A touch during a panel's movement leaves it early through its transition; once the movement has
// ended it advances directly. The result is false when the touch had no effect: a transition is
// running or no panel is left.
bool ComicStrip::handleTouch()
{
    if (mRunningTransition)
        return false;
    if (mNextPanel == 0 || !mCameraController->isAnimating())
        return advancePanel();
    _startTransition(mNextPanel - 1);
    return true;
}

void ComicStrip::_playSound(int group)
{
    SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
}

} // namespace Torvane
