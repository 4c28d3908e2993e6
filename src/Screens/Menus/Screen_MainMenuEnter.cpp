/*
 * Prepares the main menu each time it is entered: it loads stored player data, moves old rows to
 * their newer form, builds the widgets, and sets up the sound, the character and the particles.
 * _goEnter runs the steps in a fixed order, because later ones use what earlier ones leave in
 * GameSettings, the database and the widget manager. Sprites and the bounce curve report back
 * through callbacks, which finish their setup. The last step either opens the age gate or shows
 * ads and adjusts the buttons.
 */
#include "Screens/Menus/Screen_MainMenu.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/ChosenLanguage.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Menus/Screen_AgeGate.h"
#include "Screens/Menus/Screen_MainMenuSupport.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"

#include <cmath>

namespace Rururuvo {

using namespace MainMenuSupport;

namespace {

const char* const kBounceCurve = "/Curves/one_to_one_bounce_fade.xml";
const char* const kWinterTheme = "WINTER_2012";

// Levels whose food was found before food was recorded, by food id - 3.
const char* const kFoodLevels[12] = {
    "LN_MEET_ME_IN_THE_MIDDLE", "LN_LAWN_SPRINKLER", "LN_VALVE_THE_PRESS", "LN_CONNECT_THE_DOTS",
    "LN_POISON_DODGE",          "LN_ORDER_POOL",     "LN_RECYCLE",         "LN_REGROUP",
    "LN_VALVE_CONTROL",         "LN_VOLCANO",        "LN_VICIOUS_CYCLE",   "LN_WORTHLESS_WATER",
};

// The list holds the value first and the name second, an order that has to fit the PW_EVENT_VALUE
// statement.
void setPlayerDataValue(const char* name, int value)
{
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_VALUE, {value, name});
}

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

} // namespace

// The order matters: the suffixes come before the theme check, the old language row is converted
// before the stored language is read, and both happen before _buildUI. _enterAgeGateOrAds comes
// last because it looks up widgets by id.
void Screen_MainMenu::_goEnter()
{
    mWidgetMgr->reloadFonts();
    _readSuffixes();
    _logPlayTime();
    _migrateOldLanguage();
    _applyStoredLanguage();
    _migrateFood();
    _buildUI();
    _applyStoredAudio();

    if (GameSettings::themeSuffix == kWinterTheme) {
        for (int i = 0; i < 2; ++i) {
            mHolidayLights[i] = new Torvane::Sprite("HolidayLights" + std::to_string(i), Torvane::Vector2(),
                                                    0.0f, Torvane::Vector2(1.0f, 1.0f), 0);
            // The pointer is already in mHolidayLights when loading starts, so
            // _loadedHolidayLights can tell the two sprites apart however early it is called.
            mHolidayLights[i]->setLayer(0);
            mHolidayLights[i]->loadFromXML(
                "/Sprites/HolidayLights.sprite",
                Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_MainMenu>(
                    this, &Screen_MainMenu::_loadedHolidayLights)));
        }
        mHolidayTheme = true;
    }

    GameSettings::showIAPADAndUpdateServer(ST_MainMenu);

    _placeCharacter();

    // The set is owned through a raw pointer, so the one from an earlier visit is freed here;
    // deleting null does nothing.
    delete mNoteParticles;
    mNoteParticles = new Torvane::ParticleSet(50);
    mNoteTextures.clear();
    // Positions in this list are the texture numbers passed to addParticle: 0 to 2 here, then 3 to
    // 7 and 8 with the holiday theme. Clearing the list first keeps these numbers the same on
    // every visit.
    for (const char* name : {"/Textures/Music_Note-sized.png", "/Textures/Music_Note_2-sized.png", "/Textures/tear_0.png"})
        mNoteTextures.push_back(texture(name));
    if (mHolidayTheme) {
        for (int i = 0; i < 5; ++i)
            mNoteTextures.push_back(texture("/Textures/theme_snowflake_0" + std::to_string(i) + ".png"));
        mNoteTextures.push_back(texture("/Textures/theme_snowflake_01.png"));
    }

    Torvane::CurveManager::getManager()->getCurve(
        &mBounceCurve, kBounceCurve,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_MainMenu>(this, &Screen_MainMenu::_curveLoadCallback)));
    GameSettings::currentStoryline = 0;
    Torvane::AchievementManager::getInstancePtr()->sendAchievementsToPlatform();
    _enterAgeGateOrAds();
}

// A missing or empty row leaves the current suffix alone, so a default set elsewhere survives.
void Screen_MainMenu::_readSuffixes()
{
    std::string text;
    if (playerDataText("PromotionSuffix", text) && !text.empty())
        GameSettings::promotionSuffix = text;
    if (playerDataText("ThemeSuffix", text) && !text.empty())
        GameSettings::themeSuffix = text;
}

void Screen_MainMenu::_logPlayTime()
{
    // "PlayTime" counts seconds; the row keeps whole hours.
    int64_t storedHours = 0;
    playerDataProgress("LastHourCount", ProgressValue::PV_COUNT, storedHours);
    // Integer division drops the started hour: 7199 seconds give 1, 7200 give 2.
    const int hours = GameSettings::sumProgress(ProgressValue::PV_SECONDS, "PlayTime", "LevelInfo", "") / 3600;
    // Stops unless a new whole hour has been reached, so entering the menu again does not repeat
    // the event. A missing row counts as 0 hours, and a jump of several hours sends one event with
    // the new total.
    if (hours <= storedHours)
        return;
    setPlayerDataValue("LastHourCount", hours);
    send(MID_LogAnalyticsEvent, list({{"Event", Torvane::Property("PackEvent")}, {"HourCount", Torvane::Property(hours)}}));
}

// Turns the old numeric setting, an index into mLanguageList, into a language string. An index of
// -1 is passed over silently, and other values out of range are logged.
void Screen_MainMenu::_migrateOldLanguage()
{
    int index = -1;
    if (!settingsValue("PreferredLanguage", index))
        return;
    if (index >= 0 && index < LANGUAGE_COUNT) {
        const std::string language = Torvane::TextManager::languageToString(mLanguageList[index]);
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_LANGUAGE, {language, "PreferredLanguage"});
    } else if (index != -1) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "Settings PreferredLanguage holds %d, no language; the row is dropped\n", index);
    }
    // Runs for bad indexes too, so they are not reported again next time, and only after the new
    // row has been stored.
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_SETTING_DELETE, {"PreferredLanguage"});
}

void Screen_MainMenu::_applyStoredLanguage()
{
    Torvane::Language language = Torvane::TextManager::mCurrentLanguage;
    if (ChosenLanguage::read(Torvane::DatabaseManager::getDatabase(Torvane::DatabaseManager::firstEntryInMap()),
                             language))
        GameSettings::useLanguage(language);
}

// Credits food for levels finished before it was recorded, when the stored flag asks for it. The
// place in kFoodLevels gives the food id: entry 1, LN_LAWN_SPRINKLER, stands for food 4.
// Reordering that table would hand out the wrong food.
void Screen_MainMenu::_migrateFood()
{
    int pending = 0;
    if (!playerDataValue("CheckTolvekLevelsForFood", pending) || pending == 0)
        return;
    for (int i = 0; i < 12; ++i) {
        const Torvane::DatabaseValues level{Torvane::DatabaseValue(kFoodLevels[i])};
        if (GameSettings::sumProgress(ProgressValue::PV_COUNT, "TimesFinished", "LevelInfo", "Name=?", level) <= 0)
            continue;
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_COLLECTIBLE_FOUND_BY_NAME, {i + 3, kFoodLevels[i]});
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_FOOD_UNLOCK,
                                    Torvane::DatabaseValues{Torvane::DatabaseValue(i + 3)});
    }
    // Cleared after the whole loop, so a run that is cut short is done again on the next visit.
    setPlayerDataValue("CheckTolvekLevelsForFood", 0);
}

// Music is started according to the flag as it stands on entry, and the stored settings then set
// the volumes. A missing AudioOn row leaves soundOn as it was, but a missing MusicOn row leaves
// musicOn true.
void Screen_MainMenu::_applyStoredAudio()
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (GameSettings::musicOn)
        sound->playMusicFromGroup(0, false);
    int on = 0;
    if (settingsValue("AudioOn", on)) {
        sound->setSoundVolume(on ? 1.0f : 0.0f);
        GameSettings::soundOn = on != 0;
    }
    GameSettings::musicOn = true;
    if (settingsValue("MusicOn", on)) {
        sound->setMusicVolume(on ? 1.0f : 0.0f);
        GameSettings::musicOn = on != 0;
    }
}

// The character manager keeps the actor under id 0, so the skeleton is loaded only if no actor
// exists yet. Position, scale and the idle animation are set again on every visit.
void Screen_MainMenu::_placeCharacter()
{
    Torvane::CharacterManager* characters = Torvane::CharacterManager::getInstancePtr();
    mPobbleActor = characters->getSkeletonActorWithID(0);
    if (!mPobbleActor) {
        mPobbleActor = characters->createSkeletonActorWithID(0);
        mPobbleActor->loadSkeletonWithAnimationDescriptions("POBBLE", "/Skeletons/pobble.skeleton",
                                                            "/Animations/PobbleNew.xml");
        mPobbleActor->update(0.0f);
    }
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    // Scaling by the diagonal gives the same size in portrait and landscape: 1024 by 768 has a
    // diagonal of 1280 and a scale of about 2.5.
    const float scale = std::sqrt(screen.x * screen.x + screen.y * screen.y) * 0.0021667979f * 0.9f;
    mPobbleActor->init(Torvane::Vector2(0.5f * screen.x, 0.825f * screen.y), "MainMenu", Torvane::Vector2(scale, scale),
                       true);
    mPobbleActor->playAnimationFromGroup("Idle", Torvane::SkeletonActor::SOUND_STATE_ON, Torvane::APM_ONCE, -1, true);
}

void Screen_MainMenu::_enterAgeGateOrAds()
{
    bool found = false;
    // The call must stand on the left, since it fills found before the right side reads it.
    // Without a stored age of at least 1 the gate opens and the ads and button changes below are
    // skipped.
    if (Screen_AgeGate::readStoredAge(&found) < 1 || !found) {
        Torvane::ScreenManager::pushScreen(ST_AgeGate, list({{"BootSet", Torvane::Property(1)}}));
        commitWithStandardFade();
        return;
    }
    if (GameSettings::enabledFeatures[0]) {
        if (mFirstLoad)
            send(MID_ShowPreGameInterstitial);
        send(MID_ShowAds, list({{"ScreenName", Torvane::Property(static_cast<int>(ST_MainMenu))}}));
    }
    // These two flags decide the visibility of widgets 8 and 2 below, so both end up hidden.
    GameSettings::enabledFeatures[2] = false;
    GameSettings::enabledFeatures[3] = false;
    if (Torvane::Widget* hidden = mWidgetMgr->getWidget(3))
        hidden->mVisible = false;
    if (Torvane::Widget* settings = mWidgetMgr->getWidget(1)) {
        const Torvane::Vector2 size = settings->mBaseSize;
        const Torvane::Vector2 scale = settings->getWorldScale();
        // Half the scaled size plus 5 on each axis: a 100 by 60 button at scale 0.5 goes to 30,
        // 20.
        settings->setLocalPosition(Torvane::Vector2(std::trunc(size.x * scale.x * 0.5f) + 5.0f,
                                                    std::trunc(size.y * scale.y * 0.5f) + 5.0f));
    }
    if (Torvane::Widget* social = mWidgetMgr->getWidget(2))
        social->mVisible = GameSettings::enabledFeatures[3];
    if (Torvane::Widget* social = mWidgetMgr->getWidget(8))
        social->mVisible = GameSettings::enabledFeatures[2];
}

// Finishes a light sprite once its size is known, scaling it to 55 percent of the screen width.
// The size check comes first because the width is a divisor.
void Screen_MainMenu::_loadedHolidayLights(void* params)
{
    Torvane::Sprite* sprite = static_cast<Torvane::Sprite::LoadedCallbackParameters*>(params)->sprite;
    const Torvane::Vector2 size = sprite->getCurrentSize();
    if (size.x <= 0.0f || size.y <= 0.0f) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "/Sprites/HolidayLights.sprite has no frame to show\n");
        return;
    }
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float s = 0.55f * screen.x / size.x;
    const float k = size.x > 500.0f ? 2.0f : 1.0f;
    sprite->setLocalScale(Torvane::Vector2(s, s));
    const bool second = sprite == mHolidayLights[1];
    // The two lights mirror each other about the middle. With a screen and sprite width of 1000, s
    // is 0.55 and k is 2, so the inset is 13.2 and the positions are 238.2 and 761.8.
    const float x = second ? 0.225f * screen.x + 12.0f * s * k : 0.775f * screen.x - 12.0f * s * k;
    sprite->setLocalPosition(Torvane::Vector2(x, 0.45f * s * size.y));
    sprite->setLayer(second ? 0 : 1);
    sprite->playAnimation("IDLE");
}

void Screen_MainMenu::_curveLoadCallback(void* params)
{
    const auto* loaded = static_cast<const Torvane::CurveManager::CurveLoadedParameters*>(params);
    // The flag is raised only from this callback and only for the bounce curve's path, so loading
    // need not be finished when getCurve returns.
    if (loaded->path == kBounceCurve)
        mBounceCurveLoaded = true;
}

} // namespace Rururuvo
