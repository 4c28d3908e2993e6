/*
 * Takes the game through its first start, one step call per frame. _runBootFrame() hands the
 * current step a progress count and a done flag, stays on that step until the flag is set, then
 * moves to the next, and after the last one _finishBoot() turns the screen into the menu. The
 * database step depends on the host: it sends requests and waits for _reportedUpdateSteps() to
 * store the answer in statics. Later steps rely on the open database, so it has to come first.
 * Failed loads are logged and the boot goes on.
 */
#include "Screens/Menus/Screen_MainMenu.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "Math/CurveManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/NotificationPresenter.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Screens/Menus/Screen_MainMenuSupport.h"
#include "Sound/SoundManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Utilities.h"

#include <algorithm>

namespace Rururuvo {

using namespace MainMenuSupport;

namespace {

// Valid for the queued boot steps alone. The atlas and curve callbacks share the void* signature
// but receive structures of their own.
Screen_MainMenu::BootStepParameters& stepOf(void* params)
{
    return *static_cast<Screen_MainMenu::BootStepParameters*>(params);
}

// For steps that do all their work in a single frame; each adds one unit to the progress.
void finishStep(void* params)
{
    ++stepOf(params).progress;
    stepOf(params).done = true;
}

void loadCurveCollection(const char* path)
{
    Torvane::CurveManager::getManager()->loadCurveCollection(
        path, Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&Screen_MainMenu::_curveCollectionLoaded)));
}

// The install's identifier, made once: the seed row carries -1 until then.
void giveInstallIdentifier()
{
    Torvane::DatabaseIterator row("EventValue", "PlayerData", "EventName=?", "",
                                  Torvane::DatabaseValues{Torvane::DatabaseValue("GUID")});
    // Without a row nothing is stored, and any value other than -1 is kept, so the identifier
    // stays the same from one start to the next.
    if (!row.next() || row.getStringAtIndex(0) != "-1")
        return;
    const std::string identifier = Torvane::Utilities::generateGUID();
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_INSTALL_ID, {identifier, "GUID"});
}

} // namespace

void Screen_MainMenu::_runBootFrame()
{
    // The step receives the progress reached so far and adds to it, so the value is copied back
    // whole. The flag starts as false: a step that doesn't set it is called again next frame.
    BootStepParameters step{mLoadProgress, false};
    if (mCurrentLoadStep < static_cast<int>(mLoadSteps.size()))
        mLoadSteps[static_cast<size_t>(mCurrentLoadStep)]->invoke(&step);
    mLoadProgress = step.progress;
    // The index moves on only when the step is done, because && skips the increment otherwise.
    if (step.done && ++mCurrentLoadStep >= static_cast<int>(mLoadSteps.size()))
        _finishBoot();

    // _finishBoot() may just have destroyed the bar; the lookup then gives null and the block is
    // skipped.
    if (auto* bar = dynamic_cast<Torvane::Widget_ProgressBar*>(mWidgetMgr->getWidget(PROGRESS_BAR_ID))) {
        const float value =
            mLoadProgressTotal > 0 ? static_cast<float>(mLoadProgress) / static_cast<float>(mLoadProgressTotal) : 0.0f;
        // The clamp is needed because the total counts atlases and database steps, while the six
        // steps that end in finishStep() add a unit each. With no database steps the value would
        // reach 25/19, about 1.3.
        bar->updateValue(std::clamp(value, 0.0f, 1.0f));
        const auto alpha = static_cast<uint8_t>(std::clamp(mLoadingAlpha, 0, 255));
        // All four channels take the same value, which fades premultiplied colours evenly.
        bar->mTintColor = Torvane::Color(alpha, alpha, alpha, alpha);
    }
    _stepCurtainAndCheckOpened();
}

void Screen_MainMenu::_finishBoot()
{
    // From the next update on, this flag sends the frames to the menu instead of the boot.
    mLoadingDone = true;
    sBootFinished = true;
    if (Torvane::Widget* bar = mWidgetMgr->getWidget(PROGRESS_BAR_ID))
        mWidgetMgr->removeAndDestroyWidget(bar);
    // enter() left this call out on the first start, because the database, fonts and textures were
    // not loaded yet.
    _goEnter();
    // The curtain was set up closed; from here it starts to open.
    mCurtainAmount = 1.0f;
    mCurtainSpeed = 2.0f;
    mCurtainDirection = -1;
    Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(120, 1.0f, 1.0f);
    send(MID_InitPlayerData);
    triggerAccelerometerTheme();
}

void Screen_MainMenu::_reportedUpdateSteps(const Torvane::Message& message)
{
    int steps = 0;
    // A missing count is treated as 0 after the message is logged. The answer still counts as
    // received, since _updateDatabase() would otherwise go on asking and the boot would stand
    // still.
    if (!intProperty(message.mProperties, "numSteps", steps))
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "the database update step count came without \"numSteps\"; no steps run\n");
    if (steps < 0) {
        // The user database is newer than the shipped one: nothing to run,
        // and counting down from a negative number would never end.
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "the host reported %d database update steps; none run\n", steps);
        steps = 0;
    }
    mGotNumUpdateSteps = true;
    mNumUpdateSteps = steps;
    // The bar gets one more unit per step: 19 atlases and 4 steps make a total of 23.
    mLoadProgressTotal += steps;
}

void Screen_MainMenu::_updateDatabase(void* params)
{
    BootStepParameters& step = stepOf(params);
    step.done = false;
    // Asked again on each pass until the answer has set the flag.
    if (!mGotNumUpdateSteps) {
        send(MID_RequestDatabaseUpdateSteps);
        return;
    }
    // One step runs per frame, so the bar can move in between. With two steps reported, two passes
    // run them and the third goes on to reopen the database.
    if (mNumUpdateSteps > 0) {
        send(MID_RunDatabaseUpdateStep);
        --mNumUpdateSteps;
        ++step.progress;
        return;
    }
    send(MID_ReopenDatabase);
    // Another program holds the player database: the host tells the player
    // and opens it once free; asked again on every pass until then.
    if (GameSettings::playerDatabaseAwaited && Torvane::DatabaseManager::firstEntryInMap() < 0)
        return;
    send(MID_PrepareContentFolder);
    send(MID_StartRewardContent);
    // Reads and writes the player data, so it has to wait until the database is open again. It
    // also comes before the announcement that the database is ready.
    giveInstallIdentifier();
    send(MID_LoadAds);
    send(MID_AnnounceDatabaseReady);
    step.done = true;
}

void Screen_MainMenu::_loadAtlases(void* params)
{
    BootStepParameters& step = stepOf(params);
    if (mCurrentAtlas < mAtlasesToLoadCount) {
        Torvane::TextureManager::getManager()->loadTextureAtlas(
            mAtlasesToLoad[mCurrentAtlas].path,
            Torvane::SharedPtr<Torvane::Callback>(new Torvane::Callback(&Screen_MainMenu::_atlasLoaded)));
        // The index moves on whether or not the atlas loads, so a broken one can't hold up the
        // boot. The 19th call brings it to 19 and ends the step.
        ++mCurrentAtlas;
    }
    ++step.progress;
    step.done = mCurrentAtlas >= mAtlasesToLoadCount;
    if (step.done) {
        // The atlas loads bound textures behind the cache's back.
        Torvane::GraphicsGL::State& state = Torvane::GraphicsGL::getState();
        state.textureUnits[0].boundTexture = 0;
        state.textureUnits[1].boundTexture = 0;
        state.activeTextureUnit = 0;
    }
}

void Screen_MainMenu::_atlasLoaded(void* params)
{
    const auto* loaded = static_cast<const Torvane::TextureManager::AtlasLoadedCallbackParameters*>(params);
    if (!loaded->texture) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "atlas %s did not load\n",
                                loaded->atlasName.c_str());
        return;
    }
    for (int i = 0; i < mAtlasesToLoadCount; ++i) {
        if (loaded->atlasName != mAtlasesToLoad[i].path)
            continue;
        // The returned pointer is dropped; the call is made so that the texture manager loads the
        // texture during the boot.
        if (mAtlasesToLoad[i].preload)
            Torvane::TextureManager::getManager()->getTexture(loaded->texture->getFileName(),
                                                              Torvane::SharedPtr<Torvane::Callback>(),
                                                              Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
        return;
    }
}

void Screen_MainMenu::_curveCollectionLoaded(void* params)
{
    const auto* loaded = static_cast<const Torvane::CurveManager::CurveCollectionLoadedParameters*>(params);
    if (!loaded->loaded)
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "curve collection %s did not load\n",
                                loaded->path.c_str());
}

void Screen_MainMenu::_loadPobble(void* params)
{
    loadCurveCollection("/Curves/GameCurves.bin");
    Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_DEBUG, "Loading Pobble!\n");
    Torvane::CharacterManager* characters = Torvane::CharacterManager::getInstancePtr();
    // An actor that already exists under id 0 is used again, and the skeleton is loaded into it.
    Torvane::SkeletonActor* actor = characters->getSkeletonActorWithID(0);
    if (!actor)
        actor = characters->createSkeletonActorWithID(0);
    actor->loadSkeletonWithAnimationDescriptions("POBBLE", "/Skeletons/pobble.skeleton", "/Animations/pobbleNew.xml");
    actor->update(0.0f);
    if (!actor->isLoaded())
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "the lead character /Skeletons/pobble.skeleton did not load\n");
    Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_DEBUG, "Done Loading Pobble!\n");
    finishStep(params);
}

void Screen_MainMenu::_loadAchievementsFromDB(void* params)
{
    Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_DEBUG, "Loading Achievements\n");
    Torvane::AchievementManager* achievements = Torvane::AchievementManager::getInstancePtr();
    achievements->mImagePathPrefix = "/Textures/";
    // Set up before the achievements are loaded, so that the routing is in place when the engine
    // first works with them.
    PlayerDatabaseWrites::routeEngineWrites();
    achievements->loadAchievements("Achievements");
    if (achievements->mAchievements.empty())
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "no achievement came from the table Achievements\n");
    finishStep(params);
}

void Screen_MainMenu::_loadAchievements(void* params)
{
    using Torvane::Callback;
    using Torvane::SharedPtr;
    // Despite the method's name no achievement is loaded here; this step connects the notices to
    // the screen manager's update, draw and touch handling. The achievement callback is set after
    // the previous step has read the table, so that reading raises no notice through it.
    Torvane::ScreenManager::mPostUpdateCallback = SharedPtr<Callback>(new Callback(&NotificationSingleton::update));
    Torvane::ScreenManager::mPostDrawCallback = SharedPtr<Callback>(new Callback(&NotificationSingleton::draw));
    Torvane::ScreenManager::mTouchFirstResponderCallback =
        SharedPtr<Callback>(new Callback(&NotificationSingleton::touchFirstResponder));
    Torvane::AchievementManager::getInstancePtr()->mNotificationCallback =
        SharedPtr<Callback>(new Callback(&NotificationSingleton::notifyAchievement));

    NotificationSingleton::getInstancePtr()->clearNotifications();
    NotificationPresenter::registerPresenters(NotificationPresenter::allTypes());
    finishStep(params);
}

void Screen_MainMenu::_loadFonts(void* params)
{
    GameSettings::reloadGameFonts();
    // One font stands for the whole set in this check.
    if (!Torvane::FontManager::getInstancePtr()->getFont("normal"))
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "the game fonts did not load\n");
    finishStep(params);
}

void Screen_MainMenu::_loadFluidTextures(void* params)
{
    GameSettings::loadFluidTextures();
    loadCurveCollection("/Curves/vintrope.bin");
    finishStep(params);
}

void Screen_MainMenu::_loadSounds(void* params)
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    // The base path has to be in place before init(), which is given the sound list's path.
    sound->mContentBasePath = GameSettings::ContentBasePath;
    sound->init("/Audio/sounds.xml", 16000);
    sound->updateMusicMuteStatus();
    if (sound->getSoundGroups().empty())
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "the sound list /Audio/sounds.xml gave no sound\n");
    finishStep(params);
}

void Screen_MainMenu::_loadOutro(void* params)
{
    BootStepParameters& step = stepOf(params);
    // Tested before the subtraction, so the bar has one frame at 0 before it is removed. From 255
    // the value falls by 32 per call to 31 after seven calls and to 0 after the eighth; the ninth
    // reports the step as done.
    step.done = mLoadingAlpha <= 0;
    mLoadingAlpha = std::max(0, mLoadingAlpha - 32);
}

} // namespace Rururuvo
