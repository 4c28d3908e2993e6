/*
 * Prepares the pack chooser on entry and answers which packs are open. enter() reads the
 * LevelPackInfo rows into vectors of level packs and ids of special pages, chooses the current
 * pack, may unlock one by stars, and only then loads the layout. The steps share mMoveToPack, the
 * page to travel to: several of them may write it and the later one wins. Level packs are counted
 * by index but pages by row, and mSpecialRowsBeforeFirstPack converts between the two.
 */
#include "Screens/Choosers/Screen_WorldSelect.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Sprite.h"
#include "Host/HostMessageIds.h"
#include "Math/CurveManager.h"
#include "Screens/Choosers/DemoReturnSound.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/DateTime.h"

namespace Rururuvo {

using Torvane::DatabaseIterator;
using Torvane::DatabaseManager;
using Torvane::DatabaseValues;

namespace {

// The chooser always lists the first storyline's packs.
const int kStoryline = RururuvoConstants::ST_POBBLE;
// A pack is full at exactly this many played levels, which lets _chooseCurrentPack move on to an
// unplayed successor.
const int kFullPackLevels = 20;

// Counts levels, not plays: a level played five times adds one. A name that matches no rows gives
// 0.
int playedLevels(const DatabaseValues& pack)
{
    DatabaseIterator levels("TimesPlayed", "LevelInfo", "PackName=?", "", pack);
    int played = 0;
    while (levels.next())
        played += ProgressValue::read(ProgressValue::PV_COUNT, levels, 0) > 0 ? 1 : 0;
    return played;
}

} // namespace

const Torvane::Vector2 Screen_WorldSelect::STAR_TILE_SPEED(0.0005f, 0.0f);

Screen_WorldSelect::Screen_WorldSelect()
    : VLScreen(ST_WorldSelect), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mMoveToPack(-1),
      mSpecialRowsBeforeFirstPack(0), mRevealPackID(-1), mPackJustUnlocked(false), mRevealTimer(-1.0f),
      mRevealStep(0), mStarLabelColor(0, 0, 0, 255), mLockColor(0, 0, 0, 255), mPulseTimer(0.0f),
      mPulseWidgetID(-1), mDebugUnlockStage(0), mMusicFadeTimer(0.0f), mCalendarPromoSprite(nullptr),
      mCalendarPromoPackID(-1), mUnlockPresent(false), mCalendarPackPlayable(false), mShowTolvekReveal(false),
      mStoryStarCount(0), mTolvekBadgeShown(false), mMoreOmbrelRow(-1), mGiftAppID(-1), mComingSoonID(-1),
      mTolvekTeaserID(-1), mMerchID(-1), mCalendarPromoID(-1), mMoreOmbrelID(-1), mHasSecondAdZone(false),
      mAdZonesLoaded(false), mAdZonesHidden(false), mNetworkAvailable(false), mPobblePackID(-1), mFirstPackID(-1),
      mLastPackID(-1), mTolvekTeaserRow(-1), mElapsed(0.0f), mReturningFromDovelDemo(false), mAdZoneTimer(0.0f)
{
    Torvane::CurveManager::getManager()->getCurve(&mBounceCurve, "/Curves/one_to_one_bounce_fade.xml",
                                                  Torvane::SharedPtr<Torvane::Callback>());
    if (GameSettings::currentLevelIsBonus)
        GameSettings::currentLevelPackName = "";
}

Screen_WorldSelect::~Screen_WorldSelect()
{
    // The screen owns the current calendar sprite and those in mFinishedSprites, so a sprite must
    // sit in one place only or it is deleted twice.
    delete mCalendarPromoSprite;
    for (Torvane::Sprite* sprite : mFinishedSprites)
        delete sprite;
}

// Must run before enter(), which uses these values. MoveToPack arrives as a level pack index, not
// a row; the other two keys count by their presence, whatever their value.
void Screen_WorldSelect::loadPropertyList(const Torvane::PropertyList& properties)
{
    if (const Torvane::Property* move = properties.getValueForKey("MoveToPack"))
        mMoveToPack = move->asInt();
    mUnlockPresent = properties.keyExists("UnlockPresent");
    mReturningFromDovelDemo = properties.keyExists("ReturningFromDovelDemo");
}

void Screen_WorldSelect::enter()
{
    Torvane::PropertyList event;
    event.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    event.setValueForKey("ScreenEnter", Torvane::Property("Screen_WorldSelect"));
    _send(MID_LogAnalyticsEvent, event);

    GameSettings::currentStoryline = kStoryline;
    mElapsed = 0.0f;
    // The pack vectors come first because choosing a pack walks them, and the choice precedes the
    // star unlock, which reports the play time of currentLevelPackName.
    _readPackList(GameSettings::getStarCount(RururuvoConstants::ST_POBBLE));
    _chooseCurrentPack();
    _unlockByStars();

    // Uses the same conditions as _readPackList, so this is the number of rows. With 8 pages a
    // target of 7 stays, while 8 becomes -1, meaning no move.
    const int pages = DatabaseManager::numResults("ID", "LevelPackInfo", "Hidden = 0 AND Storyline=? AND ID >= 0",
                                                  DatabaseValues{kStoryline});
    if (mMoveToPack >= pages)
        mMoveToPack = -1;

    _checkTolvekReveal();
    _buildUI();
    if (mReturningFromDovelDemo)
        reinitSoundAfterDemo();
    _startMusic();
    GameSettings::lastChallengeAttempt = -1;
    GameSettings::currentLevelIsMyst = false;
}

void Screen_WorldSelect::_readPackList(int stars)
{
    // Starting bounds for the minimum and maximum. Without a level pack the first id stays above
    // the last, so _isRegularPack is false for every id.
    int firstPack = 100;
    int lastPack = 0;
    mSpecialRowsBeforeFirstPack = 0;
    DatabaseIterator rows("PackName, ID, PackType, Unlocked, StarsRequired, strftime('%s', StartDate)",
                          "LevelPackInfo", "ID >= 0 AND Hidden == 0 AND Storyline==?", "ID ASC",
                          DatabaseValues{kStoryline});
    for (int row = 0; rows.next(); ++row) {
        const std::string name = rows.getStringAtIndex(0);
        const int id = rows.getIntAtIndex(1);
        const int type = rows.getIntAtIndex(2);
        const bool unlocked = ProgressValue::read(ProgressValue::PV_FLAG, rows, 3) != 0;
        // One entry per row, special pages included, while the vectors below grow only for level
        // packs. This one is indexed by row, the others by pack index.
        mPackTypes.push_back(static_cast<RururuvoConstants::PackType>(type));
        if (type == RururuvoConstants::PT_LEVELS || type == RururuvoConstants::PT_LEVELS_PAGE) {
            const int required = rows.getIntAtIndex(4);
            const bool hasLevels = GameSettings::packContainsLevels(name);
            // Enough stars open a pack without the stored flag, but the flag needs level rows to
            // count. With 22 stars of 30 and no flag, the pack is shut and lacks 8.
            const bool open = required <= stars || (unlocked && hasLevels);
            mPackNames.push_back(name);
            mPackHasLevels.push_back(hasLevels);
            mPackUnlocked.push_back(open);
            mStarsNeeded.push_back(open ? 0 : required - stars);
        } else if (type == RururuvoConstants::PT_DATED) {
            _openDatedPack(row, id, rows.getLongAtIndex(5), unlocked);
        }
        _classifyRow(name, id, type, row, firstPack, lastPack);
    }
    mFirstPackID = firstPack;
    mLastPackID = lastPack;
    // A requested pack index becomes a row by skipping the special pages in front: index 2 behind
    // one such page is row 3. A target from _openDatedPack is already a row and must not be
    // shifted.
    if (mMoveToPack != -1 && mCalendarPromoPackID == -1)
        mMoveToPack += mSpecialRowsBeforeFirstPack;
}

// Opens a dated pack once its start date has passed, or early under UnlockPresent. The unlock goes
// to the database, where _buildCarousel finds it when it queries the rows again.
void Screen_WorldSelect::_openDatedPack(int row, int id, long long startDate, bool unlocked)
{
    if (unlocked || !(Torvane::DateTime::hasDatePassedUnixTime(static_cast<long>(startDate)) || mUnlockPresent))
        return;
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_PACK_UNLOCK_BY_ID, DatabaseValues{id});
    mMoveToPack = row;
    // If two dated packs open in the same read, the later one takes over the sprite, the target
    // and the id, so the earlier sprite is freed here.
    delete mCalendarPromoSprite;
    mCalendarPromoSprite = new Torvane::Sprite("wcp_0", Torvane::Vector2(0.0f, 0.0f), 0.0f,
                                               Torvane::Vector2(1.0f, 1.0f), 0);
    mCalendarPromoSprite->loadFromXML("/Sprites/world_calendar_promo.sprite", Torvane::SharedPtr<Torvane::Callback>());
    mCalendarPromoSprite->mEventCallback = Torvane::SharedPtr<Torvane::Callback>(
        new Torvane::MemberCallback<Screen_WorldSelect>(this, &Screen_WorldSelect::_spriteAnimationEventCallback));
    mCalendarPromoPackID = id;
}

void Screen_WorldSelect::_classifyRow(const std::string& name, int id, int type, int row, int& firstPack,
                                      int& lastPack)
{
    int* special = nullptr;
    if (name == "TOLVEK_STORY_TITLE_COMING" || name == "tolvekpack01_NAME") {
        special = &mTolvekTeaserID;
        mTolvekTeaserRow = row;
    } else if (name == "MERCH_CALLOUT") {
        special = &mMerchID;
    } else if (name == "MORE_COMING_SOON" || name == "COMING_SOON" || name == "FULL_VERSION") {
        special = &mComingSoonID;
    } else if (name == "GIFT_APP") {
        special = &mGiftAppID;
    } else if (name == "CALENDAR_PROMO") {
        special = &mCalendarPromoID;
    } else if (name == "LP_POBBLE") {
        special = &mPobblePackID;
    } else if (name == "MORE_OMBREL") {
        special = &mMoreOmbrelID;
    }
    // A recognised name returns before the range is updated, whatever the row's type, so special
    // pages do not widen it.
    if (special) {
        *special = id;
        // Relies on rows arriving by ascending ID. Before the first level pack firstPack is still
        // 100, so a special page with ID 0 counts; after a pack with ID 3, a special page with ID
        // 7 does not.
        if (id < firstPack)
            ++mSpecialRowsBeforeFirstPack;
        return;
    }
    if (type == RururuvoConstants::PT_LEVELS || type == RururuvoConstants::PT_LEVELS_PAGE) {
        firstPack = std::min(firstPack, id);
        lastPack = std::max(lastPack, id);
    }
}

void Screen_WorldSelect::_chooseCurrentPack()
{
    if (GameSettings::currentLevelPackIndex != -1)
        return;
    int chosen = -1;
    if (GameSettings::currentStoryline == kStoryline && GameSettings::lastStoryline == RururuvoConstants::ST_TOLVEK) {
        chosen = 0;
    } else if (mLastPackID >= mFirstPackID) {
        // Capped by the number of names, so gaps in the ids cannot lead the walk past the vectors.
        const int last = std::min(mLastPackID - mFirstPackID, static_cast<int>(mPackNames.size()) - 1);
        bool previousFull = false;
        chosen = last;
        for (int i = 0; i <= last; ++i) {
            if (!mPackUnlocked[static_cast<size_t>(i)]) {
                chosen = i - 1;
                break;
            }
            const int played = playedLevels(DatabaseValues{mPackNames[static_cast<size_t>(i)]});
            // An unplayed pack is passed over only right after a full one. Among open packs with
            // 20, 5 and 0 levels played, index 1 is chosen; with 20, 20, 0 and 0 the walk passes
            // index 2, stops at 3 and chooses 2.
            if (played == 0 && !previousFull) {
                chosen = i == 0 ? 0 : i - 1;
                break;
            }
            previousFull = played == kFullPackLevels;
        }
    }
    if (chosen < 0 || chosen >= static_cast<int>(mPackNames.size()))
        return;
    GameSettings::currentLevelPackIndex = chosen;
    GameSettings::currentLevelPackName = mPackNames[static_cast<size_t>(chosen)];
}

void Screen_WorldSelect::_unlockByStars()
{
    int index = -1;
    mPackJustUnlocked = GameSettings::unlockNextLevelPack(index);
    if (!mPackJustUnlocked)
        return;
    // Replaces a target set earlier. mPackUnlocked was filled before this unlock, so _selectPage
    // marks the pack open later.
    mMoveToPack = index + mSpecialRowsBeforeFirstPack;
    const int playTime = GameSettings::sumProgress(ProgressValue::PV_SECONDS, "PlayTime", "LevelInfo", "PackName=?",
                                                   DatabaseValues{GameSettings::currentLevelPackName});
    Torvane::PropertyList event;
    event.setValueForKey("Event", Torvane::Property("PackEvent"));
    event.setValueForKey("UnlockPackIndex", Torvane::Property(index));
    event.setValueForKey("PreviousPackPlayTime", Torvane::Property(playTime));
    _send(MID_LogAnalyticsEvent, event);
}

void Screen_WorldSelect::_checkTolvekReveal()
{
    DatabaseIterator shown("EventValue", "PlayerData", "EventName = ?", "", DatabaseValues{"TolvekPackShown"});
    if (!shown.next() || ProgressValue::read(ProgressValue::PV_FLAG, shown, 0) != 0)
        return;
    if (GameSettings::getStarCount(RururuvoConstants::ST_POBBLE) >= 31) {
        mShowTolvekReveal = true;
        mMoveToPack = mTolvekTeaserRow;
    }
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_VALUE, DatabaseValues{1, "TolvekPackShown"});
}

void Screen_WorldSelect::_startMusic()
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (!GameSettings::musicOn || sound->getCurrentMusicGroup() == 0)
        return;
    const auto& groups = sound->getMusicGroups();
    const auto menu = groups.find(1);
    sound->playMusicFromGroup(menu != groups.end() && !menu->second.tracks.empty() ? 1 : 0, false);
}

void Screen_WorldSelect::_buildUI()
{
    // The build continues in _finishedLoadingWidgets, so the pack vectors and mMoveToPack must be
    // final before this call.
    Torvane::WidgetHelper::loadWidgetsXML(
        "/Data/SN_WorldSelect-Lite.xml", mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_WorldSelect>(
            this, &Screen_WorldSelect::_finishedLoadingWidgets)));
}

void Screen_WorldSelect::exit()
{
    _sendZone(MID_HideAdZone, 0);
    _sendZone(MID_HideAdZone, 1);
    mAdZonesHidden = true;
}

// Reaching the star count is not enough: a pack without level rows stays closed. Indexes outside
// the list count as closed, so callers may pass id - mFirstPackID unchecked.
bool Screen_WorldSelect::_packOpen(int packIndex) const
{
    if (packIndex < 0 || packIndex >= static_cast<int>(mPackUnlocked.size()))
        return false;
    return mPackUnlocked[static_cast<size_t>(packIndex)] && mPackHasLevels[static_cast<size_t>(packIndex)];
}

int Screen_WorldSelect::_starsNeeded(int packIndex) const
{
    if (packIndex < 0 || packIndex >= static_cast<int>(mStarsNeeded.size()))
        return 0;
    return mStarsNeeded[static_cast<size_t>(packIndex)];
}

std::string Screen_WorldSelect::_packName(int packIndex) const
{
    if (packIndex < 0 || packIndex >= static_cast<int>(mPackNames.size()))
        return std::string();
    return mPackNames[static_cast<size_t>(packIndex)];
}

void Screen_WorldSelect::_send(int id, const Torvane::PropertyList& properties) const
{
    Torvane::Message message(Torvane::MC_APPLICATION, id);
    message.mProperties = properties;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(message);
}

} // namespace Rururuvo
