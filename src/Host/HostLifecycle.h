#pragma once

#include <functional>
#include <string>

namespace Rururuvo {

class AdPlacement;
class CloudSync;
class ContentUpdateFlow;
class DovelAssetManager;
class FrameLoop;
class GameCenterManager;
class HostAlertPresenter;
class PhotoLibrarySave;

// The application's answers to the platform's lifecycle: a level in play is
// covered by the pause overlay before the game goes away, the music switch is
// remembered and restored, sound stays paused on return to a level, textures
// and sounds are trimmed, and on devices low on memory the textures are
// invalidated so that the frame loop rebuilds them on return.
class HostLifecycle {
public:
    static constexpr unsigned int kLevelScreen = 1;
    static constexpr unsigned int kPauseOverlay = 5;

    explicit HostLifecycle(FrameLoop& loop);

    // Set once the game exists; the foreground re-authenticates through it.
    void setGameCenterManager(GameCenterManager* manager) { mGameCenter = manager; }
    // Set once the game exists: progress follows the cloud copy on every
    // activation and goes out when the game leaves for the background.
    void setCloudSync(CloudSync* cloudSync) { mCloudSync = cloudSync; }
    // The host's modal: while it shows, the view is covered and focus changes
    // leave the music and the frame loop to the modal's own steps.
    void setAlertPresenter(const HostAlertPresenter* alerts) { mAlerts = alerts; }
    // Where "saveimage" addresses go; none: they are only parsed as commands.
    void setPhotoLibrarySave(PhotoLibrarySave* save) { mPhotoSave = save; }
    // Set once the game exists: the view's coming and going places and hides ads.
    void setAdPlacement(AdPlacement* ads) { mAds = ads; }
    // The main content downloads pause in the background and stop on quitting.
    void setContentUpdateFlow(ContentUpdateFlow* flow) { mContentUpdate = flow; }
    // So do the demo's.
    void setDovelAssetManager(DovelAssetManager* demo) { mDovelDemo = demo; }

    // The application has started: the analytics client is made from the
    // service settings and logs the player's first events, then the launch
    // notice goes out. Without an analytics address events are only kept.
    void didFinishLaunching(const std::string& appVersion, const std::string& bundleIdentifier);

    // Focus lost and gained.
    void resignActive();
    void becomeActive();
    // Minimised and restored.
    void enterBackground();
    void enterForeground();
    void terminate();
    void memoryWarning();

    // The view is shown; the first time, the game is initialised through
    // initializeGame and its first picture presented.
    void viewWillAppear(const std::function<void()>& initializeGame);
    void viewDidAppear();
    // Something of the platform (the host's modal) covers the game: the loop
    // stops, a level in play goes under the pause overlay, the ads go and
    // sound pauses, remembering whether music played. viewWillAppear and
    // viewDidAppear undo it when the cover goes.
    void viewWillDisappear();

    void suspended();
    void regainedForeground();
    void backFromSuspension();
    void startAnimationIfOnTop();

    // An address opened into the game (push command or deep link). Always true.
    bool handleURL(const std::string& address);

    bool headingToBG() const { return mHeadingToBG; }
    bool musicWasPlaying() const { return mMusicWasPlaying; }
    bool lowMemoryDevice() const { return mLowMemoryDevice; }
    void setLowMemoryDevice(bool low) { mLowMemoryDevice = low; }
    bool gameHasLoaded() const { return mGameHasLoaded; }
    // The game reported its player data ready; texture invalidation waits for it.
    void setGameHasLoaded() { mGameHasLoaded = true; }

private:
    void _coverLevelWithPauseOverlay();
    bool _covered() const;

    FrameLoop& mLoop;
    GameCenterManager* mGameCenter = nullptr;
    CloudSync* mCloudSync = nullptr;
    const HostAlertPresenter* mAlerts = nullptr;
    PhotoLibrarySave* mPhotoSave = nullptr;
    AdPlacement* mAds = nullptr;
    ContentUpdateFlow* mContentUpdate = nullptr;
    DovelAssetManager* mDovelDemo = nullptr;
    bool mHeadingToBG = false;
    // True at start, so the first return switches the music flag on.
    bool mMusicWasPlaying = true;
    bool mLowMemoryDevice = false;
    bool mGameHasLoaded = false;
};

} // namespace Rururuvo
