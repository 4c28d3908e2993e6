/*
 * Plays one cut-scene script and then replaces the whole screen stack with what comes next.
 * loadPropertyList checks the script path, asks for the soundtrack and the file, and keeps the
 * properties so that they can be handed on; the answers come back through _gotSoundtrack and
 * _fileExists. update advances the show, the title fade and the skip prompt and leaves when the
 * show ends, or goes to the fail-safe screen when the script is missing. The skip, restart, back
 * key and end-of-show exits test mFinished before they queue a new stack.
 */
#include "Screens/Stories/Screen_PuppetShow.h"

#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Stories/SkipPrompt.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <algorithm>

namespace Rururuvo {

namespace {

const char* const kLayout = "/Data/SN_PuppetShow.xml";
const char* const kShowFolder = "/PuppetShows/";
const char* const kShowExtension = ".ps";

// The fallback covers only an absent key; a value that is present goes through asInt whatever it
// holds.
int intValue(const Torvane::PropertyList& properties, const char* key, int fallback)
{
    const Torvane::Property* value = properties.getValueForKey(key);
    return value ? value->asInt() : fallback;
}

void send(int32_t id, const Torvane::PropertyList& properties)
{
    Torvane::Message message(Torvane::MC_APPLICATION, id);
    message.mProperties = properties;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

} // namespace

// A skip timer at or below 0 means the prompt is hidden, and a title duration of 0 means there is
// no title.
Screen_PuppetShow::Screen_PuppetShow()
    : VLScreen(ST_PuppetShow), mSkipTimer(-1.0f), mFinished(false), mNextScreen(ST_LevelSelect),
      mNextScreenFailsafe(ST_LevelSelect), mSoundtrackID(-1), mTitleDuration(0.0f),
      mFailsafePending(false)
{
}

bool Screen_PuppetShow::isShowPath(const std::string& path)
{
    const std::string folder(kShowFolder);
    const std::string extension(kShowExtension);
    // The strict size test demands at least one character of name: folder and extension take 13 +
    // 3 characters, so "/PuppetShows/.ps" with its 16 is refused. It has to stand first, because
    // it also keeps the unsigned subtraction in the extension compare from wrapping.
    if (path.size() <= folder.size() + extension.size() || path.compare(0, folder.size(), folder) != 0 ||
        path.compare(path.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    // For "/PuppetShows/intro_01.ps" this cuts out 24 - 13 - 3 = 8 characters, "intro_01". Neither
    // '/' nor '.' is in the permitted set, so a name can lead into no subfolder and no parent
    // folder.
    const std::string name = path.substr(folder.size(), path.size() - folder.size() - extension.size());
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

void Screen_PuppetShow::loadPropertyList(const Torvane::PropertyList& properties)
{
    const Torvane::Property* file = properties.getValueForKey("PuppetShowFile");
    const std::string path = file ? file->asString() : std::string();
    mNextScreen = intValue(properties, "NextScreen", mNextScreen);
    // Without a fail-safe the missing-script path goes where the show would have.
    mNextScreenFailsafe = intValue(properties, "NextScreenFailsafe", mNextScreen);
    // Kept whole because _pushNextScreens hands the same properties to the screens that follow.
    // The failure branch below points userData at this copy, so it is made first.
    mProperties = properties;
    if (properties.keyExists("SoundtrackID")) {
        mSoundtrackID = intValue(properties, "SoundtrackID", -1);
        Torvane::SoundManager::getInstancePtr()->newSoundFromGroup(
            mSoundtrackID,
            Torvane::SharedPtr<Torvane::Callback>(
                new Torvane::MemberCallback<Screen_PuppetShow>(this, &Screen_PuppetShow::_gotSoundtrack)),
            Torvane::PropertyList());
    }
    // A title without a duration of its own lasts 3 seconds. Without a title text the duration
    // stays 0, and enter and _updateTitle then leave the label alone.
    if (const Torvane::Property* title = properties.getValueForKey("TitleText")) {
        mTitleText = title->asString();
        mTitleDuration = 3.0f;
        if (const Torvane::Property* duration = properties.getValueForKey("TitleDuration"))
            mTitleDuration = duration->asFloat();
    }
    // A refused path is not passed to the file manager. It is reported to _fileExists as a missing
    // file, so both kinds of failure take the same way to the fail-safe screen.
    if (!isShowPath(path)) {
        Torvane::Logger::printf("Screen_PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                "\"%s\" is no cut-scene script; going on without it\n", path.c_str());
        Torvane::FileManager::FileExistsCallbackParameters missing;
        missing.path = path;
        missing.exists = false;
        missing.userData = &mProperties;
        _fileExists(&missing);
        return;
    }
    Torvane::FileManager::getInstancePtr()->fileExists(
        path,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_PuppetShow>(this, &Screen_PuppetShow::_fileExists)),
        properties, Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
}

// The screen and the show hold the same sound instance, so exit lets go of both handles before it
// frees the sound group.
void Screen_PuppetShow::_gotSoundtrack(void* params)
{
    auto* loaded = static_cast<Torvane::SoundManager::SoundInstanceLoadedParameters*>(params);
    mSoundtrack = loaded->sound;
    mShow.mSoundtrack = loaded->sound;
}

void Screen_PuppetShow::_fileExists(void* params)
{
    auto* record = static_cast<Torvane::FileManager::FileExistsCallbackParameters*>(params);
    if (record->exists) {
        mShow.init(record->path);
        return;
    }
    // The answer can come while this screen is still being pushed, before it
    // is on the stack that must go; the first frame hands over.
    mFinished = true;
    mFailsafePending = true;
}

// Builds the next stack without committing it, which leaves the caller to choose between the
// standard fade and an immediate change. For a mystery show the order from bottom to top is next
// screen, curtain, mystery show, because Screen_MysteryShow expects the curtain below itself.
void Screen_PuppetShow::_pushNextScreens(int screenId)
{
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(static_cast<unsigned int>(screenId), mProperties);
    if (mProperties.keyExists("IsMystery")) {
        Torvane::ScreenManager::pushScreen(ST_Popup, mProperties);
        Torvane::ScreenManager::pushScreen(ST_MysteryShow, mProperties);
    }
}

void Screen_PuppetShow::enter()
{
    Torvane::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr, Torvane::SharedPtr<Torvane::Callback>());
    if (mTitleDuration > 0.0f) {
        if (auto* title = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(W_TITLE))) {
            title->setText(mTitleText);
            title->mVisible = true;
        }
    }
    mShow.start();
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    sound->stopMusic();
    if (GameSettings::musicOn)
        sound->setMusicVolume(1.0f);
    send(MID_HideAds, Torvane::PropertyList());
}

void Screen_PuppetShow::exit()
{
    if (!mSoundtrack)
        return;
    mSoundtrack->stop();
    mSoundtrack = Torvane::SharedPtr<Torvane::SoundEffectInstance>();
    mShow.mSoundtrack = Torvane::SharedPtr<Torvane::SoundEffectInstance>();
    Torvane::SoundManager::getInstancePtr()->freeGroup(mSoundtrackID, true);
}

void Screen_PuppetShow::beingStacked()
{
    mWidgetMgr->_clearFingers();
    mShow.pause();
}

void Screen_PuppetShow::regainedTop()
{
    mShow.resume();
}

void Screen_PuppetShow::backKeyPressed()
{
    // One latch for every way out: two could queue two stacks.
    if (mLeaving || mFinished)
        return;
    mLeaving = true;
    mFinished = true;
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_LevelSelect);
    commitWithStandardFade();
}

void Screen_PuppetShow::update(float elapsed, bool)
{
    // Comes before the show is advanced, since there is no script to play. The flag is cleared
    // first so that the hand-over happens once, and the change is committed without a fade.
    if (mFailsafePending) {
        mFailsafePending = false;
        _pushNextScreens(mNextScreenFailsafe);
        Torvane::ScreenManager::commitScreenChanges();
        return;
    }
    mWidgetMgr->update(elapsed);
    // A false return means the show is over. mFinished stays set after that, so a later frame does
    // not leave a second time.
    if (!mShow.update(elapsed) && !mFinished)
        _leave("CinematicFinished");
    _updateTitle();
    if (SkipPrompt::showing(mSkipTimer)) {
        mSkipTimer -= elapsed;
        if (!SkipPrompt::showing(mSkipTimer))
            if (Torvane::Widget* prompt = mWidgetMgr->getWidget(W_SKIP_PROMPT))
                prompt->mVisible = false;
    }
}

void Screen_PuppetShow::_updateTitle()
{
    if (mTitleDuration <= 0.0f)
        return;
    auto* title = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(W_TITLE));
    if (!title)
        return;
    const float t = mShow.mTime;
    if (t >= mTitleDuration) {
        title->mVisible = false;
        return;
    }
    // The title follows the show's clock and fades over half a second at each end. With a duration
    // of 3 seconds, t = 0.25 gives a = 0.5 and alpha 127, t from 0.5 to 2.5 gives 255, and t =
    // 2.75 gives 127 again.
    float a = 1.0f;
    if (t < 0.5f)
        a = 2.0f * t;
    else if (t > mTitleDuration - 0.5f)
        a = 2.0f * (mTitleDuration - t);
    const int alpha = a > 0.0f ? std::min(255, std::max(0, static_cast<int>(std::min(a, 1.0f) * 255.0f))) : 0;
    const auto value = static_cast<uint8_t>(alpha);
    // Colour channels fade along with alpha because draw uses premultiplied blending; with alpha
    // alone the text would keep adding its full colour.
    title->mTextColor = Torvane::Color(value, value, value, value);
}

// The event name becomes an analytics key with the current level pack as its value. There is no
// check of mFinished in here, so callers must make it first.
void Screen_PuppetShow::_leave(const char* eventName)
{
    mFinished = true;
    mLeaving = true;
    Torvane::PropertyList analytics;
    analytics.setValueForKey("Event", Torvane::Property("MiscEvent"));
    analytics.setValueForKey(eventName, Torvane::Property(GameSettings::currentLevelPackIndex));
    send(MID_LogAnalyticsEvent, analytics);
    _pushNextScreens(mNextScreen);
    commitWithStandardFade();
}

void Screen_PuppetShow::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget*)
{
    if (widgetId == W_CANVAS && ret.valInt1 == 2) {
        mShow.mCamera.changePosition(Torvane::Vector2(-ret.valFloat1, ret.valFloat2));
    } else if (widgetId == W_CANVAS && ret.valInt1 == 3) {
        // The first tap only shows the prompt and starts its 2 seconds. A tap 1.5 seconds later
        // still finds it showing and skips; one 2.5 seconds later merely shows it again.
        if (!SkipPrompt::showing(mSkipTimer)) {
            mSkipTimer = SkipPrompt::SECONDS;
            if (Torvane::Widget* prompt = mWidgetMgr->getWidget(W_SKIP_PROMPT))
                prompt->mVisible = true;
        } else if (!mFinished) {
            _leave("CinematicSkipped");
        }
    } else if (widgetId == W_RESTART && !mFinished) {
        // The restart gets a fresh property list, so the next screen, soundtrack, title and
        // mystery flag of this show are not carried over and the new screen uses its defaults.
        mFinished = true;
        mLeaving = true;
        Torvane::PropertyList restart;
        restart.setValueForKey("PuppetShowFile", Torvane::Property(std::string(RESTART_SHOW)));
        Torvane::ScreenManager::popAllScreens();
        Torvane::ScreenManager::pushScreen(ST_PuppetShow, restart);
        Torvane::ScreenManager::commitScreenChanges();
    }
}

void Screen_PuppetShow::draw(int layer)
{
    Blending::premultiplied();
    if (layer != 1)
        return;
    // The show goes first and the widgets after it. Projection and modelview are set anew in
    // between, so that no matrix left over from the show applies to the title, the prompt and the
    // button.
    mShow.draw();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    Torvane::SpriteBatch::setDefaultProjectionMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.11f);
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

} // namespace Rururuvo
