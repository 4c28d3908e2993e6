/*
 * Advances the main menu by one frame and, once per run, tells the rest of the game that loading
 * is over. _updateMenu runs timers and flags that the layout and message code set: the message
 * handlers start a countdown or an animation, and the next updates carry it out. Widgets are
 * updated near the end, after the scales and sizes for the frame have been set. The curtain steps
 * last, so the checks before it see the state left by the previous frame.
 */
#include "Screens/Menus/Screen_MainMenu.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Game/PushLevelHandler.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprite.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Menus/Screen_MainMenuSupport.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"

#include <algorithm>

namespace Rururuvo {

using namespace MainMenuSupport;

void Screen_MainMenu::_updateMenu(float dt)
{
    // An accepted secret level dialogue sets this to 3, so it falls to 2, then 1, and the level
    // starts on the third update. Zero means nothing is waiting.
    if (mSecretLevelCountdown > 0 && --mSecretLevelCountdown == 0)
        GameSettings::goPlayLevel(mSecretLevel == 2 ? "/Levels/super_c" : "/Levels/fist_full_of_nothing", -1, {0});

    // The timer stands still while the reward prompt is open or the curtain moves. It starts at 1
    // when the layout has loaded, so the first poll comes after about a second and later ones
    // every 15 seconds.
    if (!mRewardPromptOpen && mCurtainDirection == 0) {
        mAdZonePollTimer -= dt;
        if (mAdZonePollTimer < 0.0f) {
            send(MID_PollAdZones);
            mAdZonePollTimer = 15.0f;
            send(MID_CheckNetwork);
        }
    }

    Torvane::Widget* rewardZone = mWidgetMgr->getWidget(53);
    // A negative time means no animation. MID_ReportRewardZoneReady sets it to exactly 0, which
    // marks the first frame and asks for the zone once, since adding dt then moves the time on.
    if (mRewardZoneTime >= 0.0f) {
        if (mRewardZoneTime == 0.0f && !GameSettings::getLevelList().empty())
            send(MID_ShowAdZone, list({{"zone", Torvane::Property(2)}}));
        float t = mRewardZoneTime + dt;
        if (t > 1.0f) {
            mRewardZoneTime = -1.0f;
            t = 1.0f;
        } else {
            mRewardZoneTime = t;
        }
        if (rewardZone && mBounceCurve) {
            // The straight 30% part keeps the zone growing whatever the curve does. At t = 0.5
            // with a curve value of 1.1 the scale is 0.77 + 0.15 = 0.92.
            const float c = 0.7f * mBounceCurve->evaluate(t) + 0.3f * t;
            rewardZone->setLocalScale(Torvane::Vector2(c, c));
        }
    }
    // Sent on every update, after the scale is set, so the host can follow the widget as it moves
    // or grows.
    if (rewardZone)
        send(MID_SetAdZoneRect, list({{"zone", Torvane::Property(2)},
                                      {"pos", Torvane::Property(rewardZone->getWorldPosition())},
                                      {"size", Torvane::Property(rewardZone->getSize())}}));
    if (Torvane::Widget* secondZone = mWidgetMgr->getWidget(54))
        send(MID_SetAdZoneRect, list({{"zone", Torvane::Property(3)},
                                      {"pos", Torvane::Property(secondZone->getWorldPosition())},
                                      {"size", Torvane::Property(secondZone->getSize())}}));

    if (!mFirstLoad) {
        if (!mNetworkCheckSent && mCurtainDirection == 0) {
            send(MID_CheckNetwork);
            mNetworkCheckSent = true;
        }
    } else {
        GameSettings::incrementNumDaysPlayed();
    }
    // Once per run. A fresh player's boot hands over to the age gate before
    // its curtain has opened; the menu the gate leads to announces instead,
    // once the gate's fade is over: a held address opens its screen behind a
    // transition of its own, which one still running would end unflushed.
    const bool announce = mFirstLoad ? !mGameLoadedAnnounced : sBootFinished && !sGameLoadedAnnounced;
    if (mCurtainDirection == 0 && announce && !Torvane::ScreenManager::isTransitioning())
        _announceGameLoaded();

    if (mPobbleActor)
        mPobbleActor->update(dt);
    if (mThemeCooldown > 0.0f)
        mThemeCooldown -= dt;
    if (mNoteParticles)
        mNoteParticles->updateParticles(dt);
    if (mTVSprite)
        mTVSprite->update(dt);

    // The wait must pass two seconds before a clip plays. Pending is then cleared, and
    // _spriteAnimationEventCallback sets it again for the next clip.
    if (mTVAnimationPending) {
        mTVAnimationTimer += dt;
        if (mTVAnimationTimer > 2.0f) {
            if (mTVSprite)
                mTVSprite->playAnimation("TVscreen_" + std::to_string(Torvane::Random::index(3)));
            mTVAnimationPending = false;
            mTVAnimationTimer = 0.0f;
        }
    }

    _updatePops(dt);

    if (!mPlatformRequestsSent) {
        send(MID_AuthenticateGameCenter);
        send(MID_CheckForContentUpdate);
        mPlatformRequestsSent = true;
    }

    // Counts up, not down: zero means idle, so whoever starts it must set a value above zero.
    if (mButtonLockTimer > 0.0f) {
        mButtonLockTimer += dt;
        if (mButtonLockTimer >= 2.5f)
            mButtonLockTimer = 0.0f;
    }

    for (Torvane::Sprite* lights : mHolidayLights)
        if (lights)
            lights->update(dt);
    mWidgetMgr->update(dt);

    _stepCurtainAndCheckOpened();
}

void Screen_MainMenu::_updatePops(float dt)
{
    if (!mBounceCurveLoaded || !mBounceCurve)
        return;
    // Clamping at zero makes the last step evaluate the curve at its end, so a long frame can't
    // skip the final size.
    if (mTitlePopTimer > 0.0f) {
        mTitlePopTimer = std::max(0.0f, mTitlePopTimer - dt);
        // Maps the 0.75 second countdown to 0 to 1: with 0.3 left, 0.45 * 1.3333334 is about 0.6.
        // At a = 0 the title is 45% wide and 155% high, and at a = 1 it has its stored size.
        const float a = mBounceCurve->evaluate((0.75f - mTitlePopTimer) * 1.3333334f);
        if (Torvane::Widget* title = mWidgetMgr->getWidget(52))
            title->setBaseSize(Torvane::Vector2(mTitleSize.x * (0.45f + 0.55f * a), mTitleSize.y * (1.55f - 0.55f * a)));
    }
    // Finished entries stay in the map at zero and are skipped. With 0.1 left of 0.4 seconds, the
    // curve is read at 0.3 * 2.5 = 0.75.
    for (auto& [index, time] : mPackIconPopTimers) {
        if (time <= 0.0f)
            continue;
        time -= dt;
        if (time < 0.0f)
            time = 0.0f;
        const float a = mBounceCurve->evaluate((0.4f - time) * 2.5f);
        if (Torvane::Widget* icon = mWidgetMgr->getWidget(1000 + index))
            icon->setBaseSize(
                Torvane::Vector2(mPackIconSize.x * (0.45f + 0.55f * a), mPackIconSize.y * (1.55f - 0.55f * a)));
    }
}

// The screens are registered before OnGameLoaded, because a held address may open one of them from
// there.
void Screen_MainMenu::_announceGameLoaded()
{
    Torvane::PushCommand::SetDataBaseKey(Torvane::DatabaseManager::firstEntryInMap());
    // Addresses may hand a screen only the keys it is built to take.
    Torvane::DeepLink::RegisterScreen(ST_LevelSelect, "ST_LevelSelect", {"PackName"});
    Torvane::DeepLink::RegisterScreen(ST_WorldSelect, "ST_WorldSelect", {"MoveToPack"});
    Torvane::DeepLink::RegisterScreen(ST_Dialogue, "ST_Dialogue", {"DialogueType", "Header", "Body"});
    Torvane::DeepLink::RegisterScreen(ST_Upsell, "ST_Upsell");
    Torvane::DeepLink::RegisterScreen(ST_UpsellTillowmere2, "ST_UpsellTillowmere2");
    Torvane::DeepLink::RegisterScreen(ST_Hub, "ST_Hub", {"FocusOnStoryLine"});
    PushLevelHandler::Initialise();
    Torvane::PushCommand::OnGameLoaded();
    send(MID_AnnounceGameLoaded);
    // Both flags are needed: _updateMenu checks the first on a first load and the second on any
    // later menu.
    mGameLoadedAnnounced = true;
    sGameLoadedAnnounced = true;
}

} // namespace Rururuvo
