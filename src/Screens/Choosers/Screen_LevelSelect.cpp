/*
 * Enters and leaves the level grid of one pack and builds what it shows. The pack and storyline
 * are kept in GameSettings statics, not in the screen: loadPropertyList may set them from the
 * screen's properties, and enter corrects them before anything is chosen by storyline. From then
 * on the storyline decides the character, two of the particle textures and the widget layout, so
 * these steps must follow the corrections. Widgets are loaded with a callback to
 * _finishedLoadingWidgets. Both ways out, a locked pack and the back key, clear the screen stack
 * and push ST_WorldSelect.
 */
#include "Screens/Choosers/Screen_LevelSelect.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseIterator.h"
#include "Effects/SeaweedStrand.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "PlayerData/ProgressValue.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Screens/Choosers/PackGreyscaleLook.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

namespace Rururuvo {

namespace {

const int kParticleCount = 50;
// The one phase value that notifyTransitionPhaseChange reacts to; other phases leave the unlock
// delay as it is.
const unsigned int kTransitionDone = 4;

// The order counts, because enter loads the textures into mParticleTextures by the same index.
// Entries 0 and 1 are the bubbles that one storyline replaces; 2 to 5 are the gift particles and
// stay the same for each storyline.
const char* const kParticleTextures[6] = {
    "/Textures/Bubble_0.png",
    "/Textures/Bubble_1.png",
    "/Textures/gift_particle_yellow_01.png",
    "/Textures/gift_particle_yellow_02.png",
    "/Textures/gift_particle_purple_01.png",
    "/Textures/gift_particle_purple_02.png",
};
const char* const kPoisonBubbleTextures[2] = {
    "/Textures/particles_poison_bubble.png",
    "/Textures/particles_poison_outline.png",
};

} // namespace

// Runs parallel to mCalendarLevelIconSprites: one index picks a matching pair, so 1 gives
// calendar_02_0.png and calendar_02.sprite. Add or reorder entries in both arrays together.
const char* const Screen_LevelSelect::mCalendarLevelIconTextures[3] = {
    "/Textures/calendar_01_0.png", "/Textures/calendar_02_0.png", "/Textures/calendar_03_0.png"};
const char* const Screen_LevelSelect::mCalendarLevelIconSprites[3] = {
    "/Sprites/calendar_01.sprite", "/Sprites/calendar_02.sprite", "/Sprites/calendar_03.sprite"};
const char* const Screen_LevelSelect::mTreasureLidSprite = "/Sprites/ChestLid.sprite";
const char* const Screen_LevelSelect::mTreasureBodySprite = "/Sprites/ChestBody.sprite";

// Every owned pointer starts as null, so the destructor can run even on a screen that was never
// entered.
Screen_LevelSelect::Screen_LevelSelect()
    : VLScreen(ST_LevelSelect), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mPlaySelectedLevel(false),
      mStartUnlockSequence(false), mCharacter(nullptr), mLightingColor(255, 255, 255, 255), mLockedPressTime(0.0f),
      mButtonTextScale(1.0f), mButtonSize(0.0f, 0.0f), mLockedPressWidgetId(-1), mEditMode(false),
      mFacebookPending(false), mTweetPending(false), mShareActive(false), mShareState(0), mShareTime(0.0f),
      mShareButtonTextColor(0, 0, 0, 255), mParticles(nullptr), mMusicFadeTime(0.0f), mTime(0.0f),
      mUnlockDelay(0.0f), mUnlockIndex(-1), mGiftEndScale(1.0f, 1.0f), mGiftScale(1.0f, 1.0f), mChestFront(nullptr),
      mChestLid(nullptr), mRisingBonusButton(nullptr), mBonusStartPos(0.0f, 0.0f), mBonusEndPos(0.0f, 0.0f),
      mBonusRiseTime(0.0f), mBonusWidgetId(-1), mParticleLayer(1), mBonusFadeTime(0.0f), mBonusFadeWidgetId(-1),
      mButtonTextColor(0, 0, 0, 255), mSecretTapCount(0)
{
    // getCurve fills the shared pointers through their addresses. The callbacks passed are empty,
    // so this class is not told when a curve has been loaded.
    Torvane::CurveManager* curves = Torvane::CurveManager::getManager();
    curves->getCurve(&mLockedPressCurve, "/Curves/one_to_one_bounce_fade.xml", Torvane::SharedPtr<Torvane::Callback>());
    curves->getCurve(&mGiftPopCurve, "/Curves/zero_to_one_with_bounce.xml", Torvane::SharedPtr<Torvane::Callback>());
    // The look follows the pack current before any "PackName" key arrives.
    PackGreyscaleLook::apply(GameSettings::currentLevelPackName);
}

Screen_LevelSelect::~Screen_LevelSelect()
{
    // Null for storylines without a character, which delete accepts. Curves and particle textures
    // need no line here, as their shared pointers release them.
    delete mCharacter;
    delete mParticles;
    for (Torvane::Sprite* gift : mGiftSprites)
        delete gift;
    mGiftSprites.clear();
    delete mChestFront;
    delete mChestLid;
    for (SeaweedStrand* strand : mFrontSeaweed)
        delete strand;
    for (SeaweedStrand* strand : mBackSeaweed)
        delete strand;
}

void Screen_LevelSelect::loadPropertyList(const Torvane::PropertyList& properties)
{
    // FolderSize says how many numbered keys to try: 3 reads Folder0, Folder1 and Folder2. A
    // missing number is skipped without ending the loop, and names are appended to whatever
    // mFolders already holds.
    const Torvane::Property* folderSize = properties.getValueForKey("FolderSize");
    if (folderSize) {
        const int count = folderSize->asInt();
        for (int i = 0; i < count; ++i) {
            const Torvane::Property* folder = properties.getValueForKey("Folder" + std::to_string(i));
            if (folder)
                mFolders.push_back(folder->asString());
        }
    }
    // Only the presence of the key counts; its value is not read, so even a false value turns edit
    // mode on.
    if (properties.keyExists("EditMode"))
        mEditMode = true;

    const Torvane::Property* packName = properties.getValueForKey("PackName");
    if (packName) {
        // A pack name may come from an address; only a pack the player
        // database knows is taken. An address may name a pack of any
        // storyline, and the character, layout and bubbles follow the
        // storyline of the pack shown.
        Torvane::DatabaseIterator pack("ID, Storyline", "LevelPackInfo", "PackName=?", "",
                                       Torvane::DatabaseValues{packName->asString()});
        // Name, index and storyline change together from the first matching row, so they can't
        // describe different packs. An unknown name leaves all three as they were and is only
        // logged.
        if (pack.next()) {
            GameSettings::currentLevelPackName = packName->asString();
            GameSettings::currentLevelPackIndex = pack.getIntAtIndex(0);
            GameSettings::currentStoryline = pack.getIntAtIndex(1);
        } else {
            Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                    "Screen_LevelSelect: no pack \"%s\" in LevelPackInfo; key refused\n",
                                    packName->asString().c_str());
        }
    }
}

void Screen_LevelSelect::enter()
{
    Torvane::PropertyList event;
    event.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    event.setValueForKey("ScreenEnter", Torvane::Property("Screen_LevelSelect"));
    _send(MID_LogAnalyticsEvent, event);

    // The order matters: the fixups may rewrite the pack name, the lock check looks that name up,
    // and the character, bubble textures and layout chosen below depend on the resulting
    // storyline.
    _applyStorylineFixups();
    _leaveLockedPack();
    _createCharacter();

    mTime = 0.0f;
    if (GameSettings::musicOn)
        Torvane::SoundManager::getInstancePtr()->playMusicFromGroup(0, false);

    // Owned by the screen and freed in its destructor, not in exit.
    mParticles = new Torvane::ParticleSet(kParticleCount);
    Torvane::TextureManager* textures = Torvane::TextureManager::getManager();
    // For ST_TOLVEK, i = 1 loads particles_poison_outline.png in place of Bubble_1.png, while i =
    // 2 still loads the yellow gift particle. Pushing in loop order keeps each texture at its
    // table index.
    for (int i = 0; i < 6; ++i) {
        const char* path = kParticleTextures[i];
        if (i < 2 && GameSettings::currentStoryline == RururuvoConstants::ST_TOLVEK)
            path = kPoisonBubbleTextures[i];
        mParticleTextures.push_back(textures->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                         Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false));
    }

    // Started after the character and particle textures are set up, so they are in place whenever
    // the loading callback runs.
    _buildUI();

    Torvane::PropertyList ads;
    ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_LevelSelect)));
    _send(MID_ShowAds, ads);
}

// Turns a numbered mystery pack into its base pack. The name is edited through a reference, so the
// global itself changes. With currentLevelIsMyst set, "LP_MYSTERY_3" is cut at its last underscore
// to "LP_MYSTERY"; the second test then replaces ST_POBBLE with ST_MYSTERY. That test stands
// outside the flag's branch, so a pack already named "LP_MYSTERY" gets the storyline without the
// flag.
void Screen_LevelSelect::_applyStorylineFixups()
{
    std::string& pack = GameSettings::currentLevelPackName;
    if (GameSettings::currentLevelIsMyst) {
        GameSettings::currentStoryline = RururuvoConstants::ST_POBBLE;
        const size_t underscore = pack.rfind('_');
        if (pack.find("MYSTERY") != std::string::npos && underscore != std::string::npos)
            pack = pack.substr(0, underscore);
    }
    if (pack == "LP_MYSTERY")
        GameSettings::currentStoryline = RururuvoConstants::ST_MYSTERY;
}

// Returns true after replacing the whole stack with ST_WorldSelect. One matching row whose
// Unlocked flag reads 0 is enough to lock the pack; a name with no row counts as not locked and
// returns false.
bool Screen_LevelSelect::_leaveLockedPack()
{
    bool locked = false;
    {
        // The inner block destroys the iterator before any screen is changed.
        Torvane::DatabaseIterator pack("Unlocked", "LevelPackInfo", "PackName = ?", "",
                                       Torvane::DatabaseValues{GameSettings::currentLevelPackName});
        while (pack.next())
            locked = locked || ProgressValue::read(ProgressValue::PV_FLAG, pack, 0) == 0;
    }
    if (!locked)
        return false;
    // The locked pack must not stay current once the player has been sent away from it.
    GameSettings::currentLevelPackIndex = -1;
    GameSettings::currentLevelPackName = "";
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_WorldSelect);
    Torvane::ScreenManager::commitScreenChanges();
    return true;
}

// Creates a looping idle actor for ST_POBBLE or ST_TOLVEK. Other storylines return early and leave
// mCharacter null, so code using it has to check.
void Screen_LevelSelect::_createCharacter()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    // Width alone sets the scale and both axes share it, which keeps the figure's proportions.
    // Positions are fractions of the real screen: at 768 by 1024, Pobble stands at (384, 793.6).
    const float scale = screen.x / Torvane::ScreenCoord::sDesignRes.x;
    const char* name = nullptr;
    const char* skeleton = nullptr;
    const char* animations = nullptr;
    Torvane::Vector2 position;
    if (GameSettings::currentStoryline == RururuvoConstants::ST_POBBLE) {
        name = "POBBLE_LS";
        skeleton = "/Skeletons/pobble_level.skeleton";
        animations = "/Animations/Pobble_Level.xml";
        position = Torvane::Vector2(0.5f * screen.x, 0.775f * screen.y);
    } else if (GameSettings::currentStoryline == RururuvoConstants::ST_TOLVEK) {
        name = "TOLVEK_LS";
        skeleton = "/Skeletons/tolvek_level.skeleton";
        animations = "/Animations/Tolvek_Level.xml";
        position = Torvane::Vector2(0.3f * screen.x, 0.94f * screen.y);
    } else {
        return;
    }
    mCharacter = new Torvane::SkeletonActor();
    mCharacter->loadSkeletonWithAnimationDescriptions(name, skeleton, animations);
    mCharacter->init(position, std::string(), Torvane::Vector2(scale, scale), true);
    mCharacter->playAnimationFromGroup("Idle", Torvane::SkeletonActor::SOUND_STATE_ON, Torvane::APM_LOOP, 2, true);
}

// Storylines without a case of their own, ST_POBBLE among them, use the Lite layout.
void Screen_LevelSelect::_buildUI()
{
    const char* layout = "/Data/SN_LevelSelect-Lite.xml";
    switch (GameSettings::currentStoryline) {
    case RururuvoConstants::ST_TOLVEK:
        layout = "/Data/SN_LevelSelect_Tolvek.xml";
        break;
    case RururuvoConstants::ST_LOST_LEVELS:
        layout = "/Data/SN_LevelSelect_Lost.xml";
        break;
    case RururuvoConstants::ST_MYSTERY:
        layout = "/Data/SN_LevelSelect_Mystery.xml";
        break;
    default:
        break;
    }
    // The callback is given this as a plain pointer, so the screen has to be alive when loading
    // finishes.
    Torvane::WidgetHelper::loadWidgetsXML(
        layout, mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_LevelSelect>(
            this, &Screen_LevelSelect::_finishedLoadingWidgets)));
}

// The actor and particle set made by enter are kept until the destructor runs.
void Screen_LevelSelect::exit() {}

void Screen_LevelSelect::beingStacked()
{
    mWidgetMgr->_clearFingers();
}

// Repeats the MID_ShowAds message that enter sends, with the same screen type as its ScreenName.
void Screen_LevelSelect::regainedTop()
{
    Torvane::PropertyList ads;
    ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_LevelSelect)));
    _send(MID_ShowAds, ads);
}

void Screen_LevelSelect::notifyTransitionPhaseChange(unsigned int phase)
{
    if (phase == kTransitionDone)
        mUnlockDelay = 0.25f;
}

// mLeaving makes a second press do nothing; without it, each press would clear the stack and start
// another fade. The flag is set here and not in _pushPackChooser, which has no guard of its own.
void Screen_LevelSelect::backKeyPressed()
{
    if (mLeaving)
        return;
    mLeaving = true;
    _pushPackChooser();
}

void Screen_LevelSelect::_pushPackChooser()
{
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_WorldSelect);
    commitWithStandardFade();
}

// Gives null both for an id with no widget and for a widget that is not a push button, so callers
// must test the result.
Torvane::Widget_PushButton* Screen_LevelSelect::_button(int id) const
{
    return dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(id));
}

// Accepts null and answers with a default vector, which spares callers a check after a failed
// lookup.
Torvane::Vector2 Screen_LevelSelect::_onScreenSize(Torvane::Widget* widget) const
{
    if (!widget)
        return Torvane::Vector2();
    return widget->getSize();
}

// Broadcasts under MC_APPLICATION, the same category the constructor passes to this screen's own
// MessageReceiver base.
void Screen_LevelSelect::_send(int id, const Torvane::PropertyList& properties) const
{
    Torvane::Message message(Torvane::MC_APPLICATION, id);
    message.mProperties = properties;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

} // namespace Rururuvo
