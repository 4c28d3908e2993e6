/*
 * Queues notices and shows them one at a time through the presenters it owns, and also runs the
 * busy indicator and the daily streak count. The static update, draw and touch functions unpack a
 * void pointer and forward to the single instance. Each _update steps the current presenter, lets
 * go of it once it is hidden, and then starts the next queued notice. mPositionedMode is shared by
 * both notify overloads and _startNextNotice: while it is set, plain notices are not queued.
 * Presenters must be registered under the type names that notices use, or those notices are
 * dropped.
 */
#include "Screens/Notifications/NotificationSingleton.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Effects/Blending.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Notifications/Notification.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Base/VLScreen.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/DateTime.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

const char* const kChannel = "NotificationSingleton";

const float kPi = 3.14159265358979f;
const long kSecondsPerDay = 86400;
// Frames longer than this do not hurry the indicator's timing.
const float kBusyStepCap = 0.05f;
const float kBusyGiveUpSeconds = 60.0f;

// With no screen on the stack the result is 0.
unsigned int topScreenId()
{
    Torvane::GameScreen* top = Torvane::ScreenManager::peekTop();
    return top ? top->mName : 0;
}

// Forces a presenter to leave at once, with the timer a leaving presenter
// expects: replaying its in transition backwards needs to start at its end.
void forceLeave(Notification* presenter)
{
    // The state is written directly because goToNextState would take an entering presenter to
    // showing first.
    presenter->mState = Notification::NS_LEAVING;
    presenter->mTimer = presenter->mOutBehavior.mLength == 0.0f ? presenter->mInBehavior.mLength : 0.0f;
}

// An id without an actor is left alone, so this never adds a character that was not already
// loaded. The old actor is removed before a new one is created under the same id.
void reloadCharacter(int id, const char* name, const char* skeleton, const char* animations)
{
    Torvane::CharacterManager* characters = Torvane::CharacterManager::getInstancePtr();
    if (!characters->getSkeletonActorWithID(id))
        return;
    characters->removeSkeletonActorWithID(id);
    Torvane::SkeletonActor* actor = characters->createSkeletonActorWithID(id);
    if (!actor)
        return;
    actor->loadSkeletonWithAnimationDescriptions(name, skeleton, animations);
    actor->update(0.0f);
}

} // namespace

NotificationSingleton* NotificationSingleton::sInstance = nullptr;
long NotificationSingleton::sDateLastPlayed = 0;

// Created on first use. After reset the next call makes a new centre without presenters, so a
// pointer kept from before must not be used.
NotificationSingleton* NotificationSingleton::getInstancePtr()
{
    if (!sInstance)
        sInstance = new NotificationSingleton();
    return sInstance;
}

// Clearing the date as well makes the next update read the stored day from the database again.
void NotificationSingleton::reset()
{
    delete sInstance;
    sInstance = nullptr;
    sDateLastPlayed = 0;
}

NotificationSingleton::NotificationSingleton()
    : Torvane::MessageReceiver(Torvane::MC_APPLICATION), mCurrentNotification(nullptr), mCurrentPriority(NO_PRIORITY),
      mReloadAfterDownload(false), mBusyAngle(0.0f), mBusy(false), mBusyTime(1.0f), mPositionedMode(false),
      mBannerHeight(0), mBannerShown(false)
{
    // The indicator's places are worked out once from the screen width. A width of 1000 gives a
    // radius of 30, a shown place at (970, 30) and a hidden one at (1070, 30), beyond the right
    // edge.
    const float width = Torvane::ScreenCoord::sScreenSize.x;
    const float radius = 0.025f * width + 5.0f;
    mBusyShownPos = Torvane::Vector2(width - radius, radius);
    mBusyHiddenPos = Torvane::Vector2(width - radius + 0.1f * width, radius);
    mBusyPos = mBusyHiddenPos;
    mBusySize = Torvane::Vector2(0.05f * width, 0.05f * width);
    setBusyTexture("/Textures/BUSY_INDICATOR.png");
}

NotificationSingleton::~NotificationSingleton()
{
    clearNotifications();
}

void NotificationSingleton::setBusyTexture(const std::string& path)
{
    mBusyTexture = Torvane::TextureManager::getManager()->getTexture(
        path, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// On true the centre owns the presenter and deletes it in clearNotifications; on false it remains
// the caller's.
bool NotificationSingleton::addNotification(const std::string& type, Notification* presenter)
{
    if (mNotifications.count(type))
        return false;
    mNotifications[type] = presenter;
    return true;
}

void NotificationSingleton::clearNotifications()
{
    for (auto& entry : mNotifications)
        delete entry.second;
    mNotifications.clear();
    while (!mNotificationQueue.empty())
        mNotificationQueue.pop();
    // The current presenter was one of those just deleted, so the pointer must be dropped together
    // with its type and priority.
    mCurrentNotification = nullptr;
    mCurrentType.clear();
    mCurrentPriority = NO_PRIORITY;
}

void NotificationSingleton::notify(const std::string& text, const std::string& type, float duration, int priority)
{
    // Lower numbers are more urgent: a notice of priority 1 makes a current one of priority 2
    // leave early, while an equal one waits its turn.
    if (mCurrentPriority > priority && mCurrentNotification && mCurrentNotification->mState != Notification::NS_HIDDEN)
        forceLeave(mCurrentNotification);
    // This return also lets the positioned overload call this function for the early leave above
    // without the notice being queued twice.
    if (mPositionedMode)
        return;
    mNotificationQueue.push(NotificationData{text, duration, priority, type, Torvane::Vector2()});
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "[NotificationSingleton] Notification added: %s\n",
                            text.c_str());
}

void NotificationSingleton::notify(const std::string& text, const std::string& type, float duration, int priority,
                                   Torvane::Vector2 relPos)
{
    // The mode is set before the plain notify call so that it returns before queueing; the push
    // below then adds the notice with its position.
    mPositionedMode = true;
    notify(text, type, duration, priority);
    // relPos is a fraction of the screen: (0.5, 1) on 1024 by 768 becomes (512, 768), the middle
    // of the bottom edge.
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    mNotificationQueue.push(
        NotificationData{text, duration, priority, type, Torvane::Vector2(relPos.x * screen.x, relPos.y * screen.y)});
}

// params must point to an AchievementNotificationParameters, as the cast cannot check it.
void NotificationSingleton::notifyAchievement(void* params)
{
    const auto* achievement = static_cast<const Torvane::AchievementManager::AchievementNotificationParameters*>(params);
    getInstancePtr()->notify(achievement->text, "standard", achievement->displayTime, PRIORITY_ACHIEVEMENT,
                             Torvane::Vector2(0.5f, 1.0f));
}

void NotificationSingleton::notifyIAPAdNotification(std::string type, int, int)
{
    // The duration of -1 keeps the notice up until goToNextState is called on it.
    notify(Torvane::TextManager::getString("TRY_NOW"), type, -1.0f, PRIORITY_PROMOTION);
}

void NotificationSingleton::hideIAPAdNotification()
{
    if (mCurrentNotification)
        mCurrentNotification->goToNextState();
}

void NotificationSingleton::reloadFont()
{
    for (auto& entry : mNotifications)
        entry.second->reloadFonts();
}

bool NotificationSingleton::isIdle() const
{
    return !mCurrentNotification && mNotificationQueue.empty();
}

// elapsed must point to a float holding the frame time in seconds.
void NotificationSingleton::update(void* elapsed)
{
    getInstancePtr()->_update(*static_cast<const float*>(elapsed));
}

void NotificationSingleton::draw(void*)
{
    getInstancePtr()->_draw();
}

void NotificationSingleton::touchFirstResponder(void* touch)
{
    getInstancePtr()->_touch(touch);
}

bool NotificationSingleton::messageRx(const Torvane::Message& message)
{
    switch (message.mID) {
    case MID_ReportDownloadAvailable: {
        const Torvane::Property* available = message.mProperties.getValueForKey("isDownloadAvailable");
        // A report that arrives while the download notice is already current does not queue
        // another one.
        if (available && available->asInt() != 0 && !(mCurrentNotification && mCurrentType == "hd_assets"))
            notify(Torvane::TextManager::getString("HD_ASSETS"), "hd_assets", -1.0f, PRIORITY_HD_ASSETS);
        return true;
    }
    case MID_ReportBannerHeight:
        // A report without a height leaves the last known value in place.
        if (const Torvane::Property* height = message.mProperties.getValueForKey("height"))
            mBannerHeight = height->asInt();
        return false;
    case MID_ReportAdsShown:
        mBannerShown = true;
        return true;
    case MID_ReportAdsHidden:
        mBannerShown = false;
        return true;
    default:
        return false;
    }
}

void NotificationSingleton::_update(float dt)
{
    // While the context restore screen is on top the current notice goes back into the queue and
    // no other is started, so it begins again once that screen has gone.
    const bool restoreOnTop = topScreenId() == ST_GraphicsContextRestore;
    if (mCurrentNotification) {
        const int state = mCurrentNotification->update(dt);
        if (state == Notification::NS_HIDDEN || restoreOnTop) {
            if (restoreOnTop) {
                const std::string text = mCurrentNotification->mLabel ? mCurrentNotification->mLabel->mText : "";
                // Pushed directly, since notify would drop it in positioned mode. The whole
                // duration is stored, not what was left of it.
                mNotificationQueue.push(NotificationData{text, mCurrentNotification->mDuration, mCurrentPriority,
                                                         mCurrentType, Torvane::Vector2()});
            }
            mCurrentNotification = nullptr;
            mCurrentPriority = NO_PRIORITY;
            mCurrentType.clear();
        } else {
            Torvane::BroadcastManager::getInstancePtr()->messageTx(
                Torvane::Message(Torvane::MC_APPLICATION, MID_RequestBannerHeight));
            const float banner = mBannerShown ? static_cast<float>(mBannerHeight) : 0.0f;
            // A positive offset moves the notice down and a shown banner lifts it: a screen 900
            // high gives 40, and a banner of 50 turns that into -10. The presenter has already
            // been stepped, so it uses the value from its next update on.
            mCurrentNotification->mOffset =
                Torvane::Vector2(0.0f, 0.0444444f * Torvane::ScreenCoord::sScreenSize.y - banner);
        }
    }
    // Checked again rather than in an else branch, so the next notice starts in the same frame in
    // which the last one became hidden.
    if (!mCurrentNotification && !restoreOnTop)
        _startNextNotice();

    // A frame of 0.5 seconds adds only 0.05 here, so one long stall cannot use up the indicator's
    // waiting times.
    mBusyTime += std::clamp(dt, 0.0f, kBusyStepCap);
    if (mBusy) {
        // Each frame covers a fifth of the remaining distance: from 100 away it moves 20, then 16.
        // The speed therefore depends on the number of frames, not on dt.
        mBusyPos += (mBusyShownPos - mBusyPos) / 5.0f;
        // One full turn per second, wrapped to stay above -pi and at most pi.
        mBusyAngle += dt * 2.0f * kPi;
        while (mBusyAngle > kPi)
            mBusyAngle -= 2.0f * kPi;
        while (mBusyAngle <= -kPi)
            mBusyAngle += 2.0f * kPi;
        // An indicator that is still on after 60 counted seconds is switched off. Setting the time
        // to 0 starts the half-second wait before it slides out.
        if (mBusyTime > kBusyGiveUpSeconds) {
            mBusy = false;
            mBusyTime = 0.0f;
        }
    } else if (mBusyTime > 0.5f) {
        mBusyPos += (mBusyHiddenPos - mBusyPos) / 5.0f;
    }

    _handle10DaysAchievement();
}

void NotificationSingleton::_startNextNotice()
{
    if (mNotificationQueue.empty()) {
        // Positioned mode ends here, when no notice is current and none is waiting; after that
        // plain notices are accepted again.
        mPositionedMode = false;
        return;
    }
    while (!mNotificationQueue.empty()) {
        // Copied, because pop destroys the element that top refers to.
        const NotificationData notice = mNotificationQueue.top();
        mNotificationQueue.pop();
        auto presenter = mNotifications.find(notice.mType);
        if (presenter == mNotifications.end()) {
            Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                    "no presenter of type '%s'; notice dropped\n", notice.mType.c_str());
            // Going on with the next notice keeps one unknown type from holding up the rest of the
            // queue.
            continue;
        }
        mCurrentNotification = presenter->second;
        mCurrentType = notice.mType;
        mCurrentPriority = notice.mPriority;
        mCurrentPosition = notice.mPosition;
        if (mPositionedMode)
            mCurrentNotification->goNotify(notice.mText, notice.mDuration, notice.mPosition);
        else
            mCurrentNotification->goNotify(notice.mText, notice.mDuration);
        return;
    }
}

void NotificationSingleton::_draw()
{
    const unsigned int top = topScreenId();
    if (top == ST_GraphicsContextRestore || top == ST_PerformanceTest)
        return;

    // The presenters' draw expects the projection to be set and the batch started.
    VLScreen::setScreenProjection();
    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (mCurrentNotification)
        mCurrentNotification->draw(mSpriteBatch);
    // After switching off, the indicator is still drawn until the time reaches 2, which covers the
    // slide out that begins at 0.5.
    if (mBusy || mBusyTime < 2.0f)
        mSpriteBatch.drawQuad(99, mBusyTexture, mBusyPos, mBusyAngle, mBusySize, Torvane::Color::White,
                              Torvane::VCBM_MODULATE);
    mSpriteBatch.flush();

    // Left until after the flush because it can replace every screen, and what was batched this
    // frame has been drawn by then.
    if (mReloadAfterDownload)
        _reloadCharacters();
}

// Swaps freshly downloaded pictures in, only on the menu screens that can be
// rebuilt without losing the player's place.
void NotificationSingleton::_reloadCharacters()
{
    const unsigned int top = topScreenId();
    const unsigned int reloadable[] = {ST_LevelSelect, ST_MainMenu,     ST_WorldSelect,   ST_Settings,
                                       ST_Achievements, ST_SettingsProfile, ST_SettingsReset};
    // The flag stays set on other screens, so the reload is tried each frame until one of these
    // comes to the top.
    if (std::find(std::begin(reloadable), std::end(reloadable), top) == std::end(reloadable))
        return;
    reloadCharacter(0, "POBBLE", "/Skeletons/pobble.skeleton", "/Animations/PobbleNew.xml");
    reloadCharacter(1, "TOLVEK", "/Skeletons/tolvekNew.skeleton", "/Animations/TolvekNew.xml");
    // These four are popped and pushed anew with empty properties; on the settings screens only
    // the characters are reloaded.
    if (top == ST_LevelSelect || top == ST_MainMenu || top == ST_WorldSelect || top == ST_Achievements) {
        Torvane::ScreenManager::beginScreenChanges(Torvane::ScreenManager::SCM_FLUSH);
        Torvane::ScreenManager::popAllScreens();
        Torvane::ScreenManager::pushScreen(top, Torvane::PropertyList());
        Torvane::ScreenManager::commitScreenChanges();
    }
    mReloadAfterDownload = false;
}

void NotificationSingleton::_touch(void* data)
{
    if (!mCurrentNotification)
        return;
    auto* touch = static_cast<Torvane::ScreenManager::TouchResponderParams*>(data);
    switch (touch->event) {
    case Torvane::ScreenManager::TE_DOWN:
        // Only a press inside the notice is taken and marked as consumed. Moves and releases are
        // passed on wherever they happen, so a press that is dragged off the notice still gets its
        // end.
        if (mCurrentNotification->mWidgetMgr.getBoundingArea().contains(touch->position)) {
            mCurrentNotification->touchDown(touch->fingerId, touch->position);
            touch->consumed = true;
        }
        break;
    case Torvane::ScreenManager::TE_MOVED:
        mCurrentNotification->touchMoved(touch->fingerId, touch->position, touch->previousPosition);
        break;
    case Torvane::ScreenManager::TE_UP:
        mCurrentNotification->touchUp(touch->fingerId, touch->position);
        break;
    default:
        break;
    }
}

void NotificationSingleton::_handle10DaysAchievement()
{
    const long now = Torvane::DateTime::getCurrentUnixLocalTime();
    // sDateLastPlayed holds the start of a day, so this returns for the rest of that day: from
    // 1728000000 it does so up to 1728086399. It starts at 0, which lets the first call through.
    if (now - sDateLastPlayed <= kSecondsPerDay - 1)
        return;

    using RururuvoConstants::PlayerDataFieldNames;
    // The query shows their use: entry 0 is the table, entry 3 the column read, and entry 2 the
    // column matched against the row's name.
    const std::string table = PlayerDataFieldNames[0];
    const std::string value = PlayerDataFieldNames[3];
    const std::string byName = std::string(PlayerDataFieldNames[2]) + "=?";
    int64_t stored = 0;
    {
        // The enclosing block destroys this iterator before the writes below.
        Torvane::DatabaseIterator row(value, table, byName, "",
                                      Torvane::DatabaseValues{Torvane::DatabaseValue("DateLastPlayed")});
        if (!row.next())
            return;
        stored = row.getLongAtIndex(0);
    }
    // A day after today (a clock set back, a damaged file) counts as today.
    const int64_t last = ProgressValue::counted(ProgressValue::PV_DAY, stored);
    // Whole days since the epoch in local time, so a new day begins at local midnight.
    const long today = now / kSecondsPerDay;
    // Remembered after every read, so that a day that is not after the
    // stored one is not looked up again every frame.
    sDateLastPlayed = today * kSecondsPerDay;
    const int64_t days = today - last;

    const Torvane::DatabaseValues streakRow{Torvane::DatabaseValue("ConsecutiveDaysPlayed")};
    // Exactly one day later the streak goes on, with the counter stored first and then read back.
    // A longer gap sets it to 0, so with one added per following day the tenth day in a row reads
    // 9, the first value above 8. A difference of 0 leaves the streak as it is.
    if (days == 1) {
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_COUNTER, streakRow);
        Torvane::DatabaseIterator streak(value, table, byName, "", streakRow);
        if (streak.next() && ProgressValue::read(ProgressValue::PV_COUNT, streak, 0) > 8)
            Torvane::AchievementManager::getInstancePtr()->reportAchievement("ACH_10_DAYS", 100.0f, true);
    } else if (days > 1) {
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_VALUE, {0, "ConsecutiveDaysPlayed"});
    }
    // A day stored after today is put back to today, so that tomorrow counts
    // as the next day rather than waiting for the stored one.
    if (days > 0 || stored != last)
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_EVENT_VALUE,
                                    {static_cast<long long>(today), "DateLastPlayed"});
}

} // namespace Rururuvo
