/*
 * Guards a full game reset behind a hidden tap order on three buttons, followed by a yes/no
 * dialogue. The fourth correct tap opens the dialogue, and its answer comes back as a broadcast
 * message that runs the reset. The reset only raises a flag; when the screen is on top again,
 * regainedTop turns it into a second dialogue, and closing that one starts the slide back to the
 * profile page. The login flags received from the profile page decide which logouts are sent, and
 * a key handed back tells that page to reload its fonts.
 */
#include "Screens/Menus/Screen_SettingsReset.h"

#include "Game/GameSettings.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/LabelFit.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Host/HostMessageIds.h"
#include "Math/CurveManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Menus/Screen_AgeGate.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

#include <algorithm>

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";
const char* const kLayout = "/Data/SN_SettingsReset.xml";
const char* const kBounceCurvePath = "/Curves/one_to_one_bounce_fade.xml";

const int kTapSoundGroup = 10;
const int kErrorSoundGroup = 11;
const int kErrorSoundIndex = 1;

const int kConfirmDialogue = 0;
const int kResetDoneDialogue = 1;

// Ids 20 to 32 move with the page, while W_BACK lies outside that range and stays put. The code
// buttons must keep consecutive ids, because _codeTap subtracts W_FIRST_CODE to get the digit 0 to
// 2.
enum WidgetIds : int {
    W_BACK = 10,
    W_FIRST_SLIDING = 20,
    W_TEXT_1 = 20,
    W_TEXT_2 = 21,
    W_FIRST_CODE = 30,
    W_LAST_CODE = 32,
    W_LAST_SLIDING = 32,
};

void send(int32_t id, const Torvane::PropertyList& properties = Torvane::PropertyList())
{
    Torvane::Message message(Torvane::MC_APPLICATION, id);
    message.mProperties = properties;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

// Header and body are text keys, resolved when the dialogue is pushed. The id returns with the
// player's answer and is how messageRx tells the two dialogues apart.
void pushDialogue(int type, const char* header, const char* body, int id)
{
    Torvane::PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", Torvane::Property(type));
    dialogue.setValueForKey("Header", Torvane::Property(Torvane::TextManager::getString(header)));
    dialogue.setValueForKey("Body", Torvane::Property(Torvane::TextManager::getString(body)));
    dialogue.setValueForKey("ID", Torvane::Property(id));
    Torvane::ScreenManager::pushScreen(ST_Dialogue, dialogue);
    Torvane::ScreenManager::commitScreenChanges();
}

int dialogueId(const Torvane::Message& message)
{
    const Torvane::Property* id = message.mProperties.getValueForKey("ID");
    // The fallback -1 equals neither dialogue id, so an answer without an id can neither reset the
    // game nor close the page.
    return id ? id->asInt() : -1;
}

} // namespace

// Offsets from W_FIRST_CODE, so the taps run over widgets 31, 30, 32 and 31. _codeTap relies on
// the length being 4.
const int Screen_SettingsReset::RESET_ORDER[4] = {1, 0, 2, 1};

Screen_SettingsReset::Screen_SettingsReset()
    : VLScreen(ST_SettingsReset), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mFacebookLoggedIn(false),
      mTwitterLoggedIn(false), mLoadedCurves(0), mCurvesReady(false), mReloadFontsOnLeave(false), mResetDone(false),
      mCorrectTaps(0)
{
}

Screen_SettingsReset::~Screen_SettingsReset() {}

void Screen_SettingsReset::loadPropertyList(const Torvane::PropertyList& properties)
{
    mSlide.readKeys(properties);
    // An absent key leaves the flag as it was, false after construction, so no logout is sent for
    // an account the previous page did not mention.
    if (const Torvane::Property* value = properties.getValueForKey("FacebookLoggedIn"))
        mFacebookLoggedIn = value->asInt() == 1;
    if (const Torvane::Property* value = properties.getValueForKey("TwitterLoggedIn"))
        mTwitterLoggedIn = value->asInt() == 1;
}

void Screen_SettingsReset::enter()
{
    Torvane::PropertyList analytics;
    analytics.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    analytics.setValueForKey("ScreenEnter", Torvane::Property("Screen_SettingsReset"));
    send(MID_LogAnalyticsEvent, analytics);

    auto loaded = [this] {
        return Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_SettingsReset>(this, &Screen_SettingsReset::_curveLoadCallback));
    };
    Torvane::CurveManager::getManager()->getCurve(&mBounceCurve, kBounceCurvePath, loaded());
    mSlide.loadCurve(loaded());
    _buildUI();

    Torvane::PropertyList ads;
    ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_SettingsReset)));
    send(MID_ShowAds, ads);
}

// Both curves share this callback, which tells them apart by path. The bounce waits until two
// loads have been counted, in whichever order they arrive.
void Screen_SettingsReset::_curveLoadCallback(void* data)
{
    const auto* loaded = static_cast<const Torvane::CurveManager::CurveLoadedParameters*>(data);
    if (!loaded)
        return;
    if (loaded->path == kBounceCurvePath)
        ++mLoadedCurves;
    if (loaded->path == SettingsPageSlide::CURVE_PATH)
        ++mLoadedCurves;
    if (mLoadedCurves >= 2)
        mCurvesReady = true;
}

void Screen_SettingsReset::regainedTop()
{
    if (mResetDone) {
        // Cleared before the push, or closing the second dialogue would bring the screen back on
        // top and open it again.
        mResetDone = false;
        pushDialogue(0, "RESET", "GAME_IS_RESET", kResetDoneDialogue);
    }
    Torvane::PropertyList ads;
    ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_SettingsReset)));
    send(MID_ShowAds, ads);
}

void Screen_SettingsReset::exit()
{
    if (GameSettings::getCloudSyncSetting())
        send(MID_SyncCloudIfEnabled);
}

void Screen_SettingsReset::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_SettingsReset>(
            this, &Screen_SettingsReset::_finishedLoadingWidgets)));
}

void Screen_SettingsReset::_finishedLoadingWidgets(void* data)
{
    send(MID_RequestDropboxLoginState);
    const auto* result = static_cast<const Torvane::WidgetLoadResult*>(data);
    if (!result || !result->ok) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "%s: the reset layout did not load\n",
                                kLayout);
        return;
    }
    mSlide.startBackground(*mWidgetMgr);

    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    Torvane::Widget* first = mWidgetMgr->getWidget(W_TEXT_1);
    if (font && first) {
        // The width of the first text, in world units, serves for wrapping both.
        const float width = first->getWorldScale().x * first->mBaseSize.x;
        const float scale = SettingsPageSlide::textScale(*font);
        for (int id : {W_TEXT_1, W_TEXT_2}) {
            auto* label = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(id));
            if (!label)
                continue;
            label->setText(Torvane::LabelFit::wrap(*font, label->mText, scale, width));
            label->mBaseTextScale = scale;
            label->mTextScale = scale;
            label->_setTextTopLeft();
        }
    }

    // The id range has to match the one update passes to updateDelta, so that the widgets set
    // aside here are the ones the slide brings in. The texts are wrapped before any of this
    // movement begins.
    mSlide.placeOffside(*mWidgetMgr, W_FIRST_SLIDING, W_LAST_SLIDING);
    mSlide.startIn();
}

void Screen_SettingsReset::update(float elapsed, bool)
{
    if (mSlide.updateDelta(elapsed, *mWidgetMgr, W_FIRST_SLIDING, W_LAST_SLIDING)) {
        Torvane::PropertyList keys;
        // Added only after a completed reset, so an ordinary return does not cost a font reload.
        if (mReloadFontsOnLeave)
            keys.setValueForKey("ReloadFonts", Torvane::Property(1));
        mSlide.leave(*mWidgetMgr, keys);
    }

    for (auto& bounce : mBounceTimers) {
        if (bounce.second >= BOUNCE_SECONDS)
            continue;
        // Capping at BOUNCE_SECONDS gives the curve one last evaluation at the exact end; from the
        // next update on, the entry is skipped. Time also passes while the curves are loading, so
        // an early tap may show no bounce.
        bounce.second = std::min(bounce.second + elapsed, BOUNCE_SECONDS);
        if (!mCurvesReady || !mBounceCurve)
            continue;
        const float c = mBounceCurve->evaluate(bounce.second * 2.5f);
        // Width and height change in opposite directions and always add up to 2: a curve value of
        // 1 gives normal size, 1.2 gives 1.05 by 0.95, and 0 gives 0.75 by 1.25.
        if (Torvane::Widget* button = mWidgetMgr->getWidget(bounce.first))
            button->setLocalScale(Torvane::Vector2(0.75f + 0.25f * c, 0.75f + 0.25f * (2.0f - c)));
    }
    mWidgetMgr->update(elapsed);
}

void Screen_SettingsReset::draw(int layer)
{
    SettingsPageSlide::drawPage(layer, *mWidgetMgr, mSpriteBatch);
}

void Screen_SettingsReset::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    if (widgetId >= W_FIRST_CODE && widgetId <= W_LAST_CODE)
        _codeTap(widgetId);
    else if (widgetId == W_BACK)
        backKeyPressed();
}

// Compares the tap with the next expected offset. A wrong tap drops all progress and does not
// count as a new first tap: after 31, 31 the player must press 31 once more to begin. The counter
// returns to 0 on reaching 4, so it never indexes past RESET_ORDER.
void Screen_SettingsReset::_codeTap(int widgetId)
{
    mBounceTimers[widgetId] = 0.0f;
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (widgetId - W_FIRST_CODE == RESET_ORDER[mCorrectTaps]) {
        ++mCorrectTaps;
        sound->playSoundFromGroup(kTapSoundGroup, 1.0f, 1.0f);
        if (mCorrectTaps == 4) {
            mCorrectTaps = 0;
            pushDialogue(1, "ARE_YOU_SURE_BASIC", "CANNOT_BE_UNDONE", kConfirmDialogue);
        }
    } else if (mCorrectTaps != 0) {
        mCorrectTaps = 0;
        sound->playSoundSpecific(kErrorSoundGroup, kErrorSoundIndex, 1.0f);
    } else {
        // A wrong tap with no progress sounds like a correct one; the error sound is heard only
        // once a started sequence breaks.
        sound->playSoundFromGroup(kTapSoundGroup, 1.0f, 1.0f);
    }
}

// The type of answer and the dialogue id must both match, so answers to dialogues with other ids
// are ignored.
bool Screen_SettingsReset::messageRx(const Torvane::Message& message)
{
    if (message.mID == MID_ChooseDialogueYes && dialogueId(message) == kConfirmDialogue)
        _resetGame();
    else if (message.mID == MID_ChooseDialogueLater && dialogueId(message) == kResetDoneDialogue)
        _resetDoneClosed();
    return false;
}

// The order is essential: read the age, send the database reset, then store the age again. Without
// a stored age, the one held in memory is used. Sound and level state in memory are set here too,
// because running code reads those variables rather than the database.
void Screen_SettingsReset::_resetGame()
{
    // The reinstall writes the shipped age back; the player's own is read first.
    bool ageStored = false;
    const int storedAge = Screen_AgeGate::readStoredAge(&ageStored);
    const int age = ageStored ? storedAge : GameSettings::currentAge;

    send(MID_ResetDatabase);
    Torvane::AchievementManager::getInstancePtr()->resetAchievementProgress();
    if (mFacebookLoggedIn)
        send(MID_LogOutFacebook);
    if (mTwitterLoggedIn)
        send(MID_LogOutTwitter);

    GameSettings::musicOn = true;
    GameSettings::soundOn = true;
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    sound->setAllPaused(false);
    sound->setMusicVolume(1.0f);
    sound->setSoundVolume(1.0f);

    Screen_AgeGate::storeAge(age);

    GameSettings::currentLevelPackIndex = -1;
    GameSettings::currentLevelIndex = -1;
    GameSettings::currentLevelPackName = "";
    // Only noted here, while the confirmation's answer is still being handled; regainedTop opens
    // the follow-up dialogue.
    mResetDone = true;
}

// The language goes back to the system's at once, but the font reload is left to the profile page,
// which finds the key when it loads its properties.
void Screen_SettingsReset::_resetDoneClosed()
{
    GameSettings::useLanguage(GameSettings::systemLanguage);
    mReloadFontsOnLeave = true;
    mSlide.startOut(ST_SettingsProfile, true);
}

void Screen_SettingsReset::backKeyPressed()
{
    if (mLeaving)
        return;
    mLeaving = true;
    mSlide.startOut(ST_SettingsProfile, true);
}

} // namespace Rururuvo
