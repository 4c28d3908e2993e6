/*
 * Runs the level chooser from frame to frame: it animates and draws the scene, takes presses and
 * answers host messages. Handlers largely record what is wanted in flags, states and timers, and
 * update() carries it out over the following frames. Gifts open in a chain, where the end of one
 * sprite's animation starts the next, while _updateGifts fades them and finally deletes them.
 * Sharing goes through a network check first, so a press sets a pending flag that _networkAnswer
 * later resolves. Levels start through one path, _startSelectedLevel, which reads
 * GameSettings::currentLevelIndex.
 */
#include "Screens/Choosers/Screen_LevelSelect.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Database/DatabaseIterator.h"
#include "Effects/Blending.h"
#include "Effects/SeaweedStrand.h"
#include "Game/DateText.h"
#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/Random.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

const int kBack = 1;
const int kSecret = 101;
const int kShareTweet = 200;
const int kShareFacebook = 201;
const int kListToggle = 700;
const int kTieInVideo = 6000;
const int kUnlockOneCalendarLevel = 99999;

// The storyline a pack belongs to. An address can open a pack of another
// storyline than the one in play, and the level look-up filters on it.
int packStoryline(const std::string& packName)
{
    Torvane::DatabaseIterator row("Storyline", "LevelPackInfo", "PackName=?", "", Torvane::DatabaseValues{packName});
    // A pack without a row falls back to the storyline in play.
    return row.next() ? row.getIntAtIndex(0) : GameSettings::currentStoryline;
}
const int kUnlockAllCalendarLevels = 999999;
const int kNetworkErrorDialogue = 6;
const float kPi = 3.14159265f;
// The character's account and the game's tag that frame a shared pack.
const char* const kShareHandle = "@RururuvoGame";
const char* const kShareHashtag = "#Rururuvo";

// Gives a whole number from 0 to 10000; callers scale it, so a factor of 0.0001 yields 0 to 1 in
// fine steps.
float draw10001()
{
    return static_cast<float>(Torvane::Random::next() % 10001);
}

// Takes the fraction f off a channel: 200 at f = 0.25 becomes 150. f must lie within 0 to 1, or
// the result leaves the range of a byte.
uint8_t fadedChannel(uint8_t channel, float f)
{
    return static_cast<uint8_t>(channel - static_cast<int>(static_cast<float>(channel) * f));
}

Torvane::Color fadedColor(const Torvane::Color& color, float f)
{
    return Torvane::Color(fadedChannel(color.r, f), fadedChannel(color.g, f), fadedChannel(color.b, f),
                          fadedChannel(color.a, f));
}

// Here f is how far something has faded out: 0 gives 255, 0.5 gives 128 and 1 gives 0. The clamp
// covers an f slightly outside that range.
uint8_t alphaFor(float f)
{
    return static_cast<uint8_t>(std::clamp(255 - static_cast<int>(255.0f * f), 0, 255));
}

} // namespace

// Timers count down and are idle at 0 or below. Several blocks depend on running in this order,
// since one sets what the next one reads.
void Screen_LevelSelect::update(float elapsed, bool /*isTop*/)
{
    const float dt = elapsed;
    mTime += dt;
    if (mCharacter)
        mCharacter->update(dt);
    for (SeaweedStrand* strand : mFrontSeaweed)
        strand->update(dt);
    for (SeaweedStrand* strand : mBackSeaweed)
        strand->update(dt);

    if (mPlaySelectedLevel) {
        // Cleared before the attempt, so a start that fails on a bad index is not repeated each
        // frame.
        mPlaySelectedLevel = false;
        _startSelectedLevel();
    }

    for (int id : mStarburstIds)
        if (Torvane::Widget* starburst = mWidgetMgr->getWidget(id))
            starburst->setRotation(starburst->getWorldAngle() * 57.295776f + 0.333f);

    if (mLockedPressTime > 0.0f) {
        // The clamp must land on exactly 0, because _pressLevelButton compares with 0.0f to decide
        // whether a new squash may begin.
        mLockedPressTime = std::max(0.0f, mLockedPressTime - dt);
        // Half a second maps to a curve position from 0 to 1; with 0.25 seconds left it is read at
        // 0.5. A curve value of 0 makes the button 0.75 as wide and 1.25 as high, and 1 gives its
        // normal size, which is also the result without a curve.
        const float c = mLockedPressCurve ? mLockedPressCurve->evaluate(2.0f * (0.5f - mLockedPressTime)) : 1.0f;
        if (Torvane::Widget* button = mWidgetMgr->getWidget(mLockedPressWidgetId))
            button->setBaseSize(
                Torvane::Vector2(mButtonSize.x * (0.75f + 0.25f * c), mButtonSize.y * (1.25f - 0.25f * c)));
    }

    // Checked ahead of the start flag, so the sequence begins in the same frame in which the delay
    // runs out.
    if (mUnlockDelay > 0.0f) {
        mUnlockDelay -= dt;
        if (mUnlockDelay < 0.0f)
            mStartUnlockSequence = true;
    }
    if (mStartUnlockSequence) {
        mStartUnlockSequence = false;
        // The flag is dropped even when there are no gifts, so a later gift needs a new request to
        // open.
        if (!mGiftSprites.empty()) {
            mUnlockIndex = 0;
            _playUnlockAnimationForSprite(0);
        }
    }

    _updateGifts(dt);

    if (mRisingBonusButton) {
        const float sum = mBonusRiseTime + dt;
        mBonusRiseTime = std::min(sum, 1.0f);
        // Cosine easing, slow at both ends: a time of 0.25 gives about 0.15 of the way, 0.5 gives
        // half. As the time is capped at 1, the last step puts the button exactly on mBonusEndPos.
        const float e = 0.5f - 0.5f * std::cos(kPi * mBonusRiseTime);
        mRisingBonusButton->setLocalPosition(mBonusStartPos + (mBonusEndPos - mBonusStartPos) * e);
        if (sum >= 1.0f)
            mRisingBonusButton = nullptr;
    }

    _updateShare(dt);
    _updateParticles(dt);

    if (auto* band = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(102))) {
        // The offset swings by 0.002 either way, with a full cycle of about 19 seconds. The second
        // band moves half as far and two seconds later, so the two drift apart.
        band->setTileAnimation(Torvane::Vector2(0.002f * std::sin(mTime * 0.33333334f), 0.0f));
        if (auto* lower = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(103)))
            lower->setTileAnimation(Torvane::Vector2(0.001f * std::sin((mTime - 2.0f) * 0.33333334f), 0.0f));
    }

    // Fades the volume from 1 to 0 over a quarter of a second after a level start. With music off
    // the timer still runs down, but the volume is left alone.
    if (mMusicFadeTime > 0.0f) {
        mMusicFadeTime = std::max(0.0f, mMusicFadeTime - dt);
        if (GameSettings::musicOn)
            Torvane::SoundManager::getInstancePtr()->setMusicVolume(mMusicFadeTime / 0.25f);
    }

    if (mBonusFadeTime > 0.0f) {
        mBonusFadeTime -= dt;
        // While more than one second remains the button stays fully transparent; it fades in
        // during the last second, reaching half alpha at 0.5.
        const float f = std::clamp(mBonusFadeTime, 0.0f, 1.0f);
        if (Torvane::Widget_PushButton* bonus = _button(mBonusFadeWidgetId)) {
            const uint8_t a = alphaFor(f);
            bonus->mColor = Torvane::Color(a, a, a, a);
            bonus->mTextColor = fadedColor(mButtonTextColor, f);
        }
    }

    if (mChestFront)
        mChestFront->update(dt);
    if (mChestLid)
        mChestLid->update(dt);
    mWidgetMgr->update(dt);
}

// Turns the stored index into a file name. The index refers to GameSettings::mLevelList when no
// pack is open and to mLevelFiles otherwise, so whoever sets it must use the matching list.
void Screen_LevelSelect::_startSelectedLevel()
{
    const int index = GameSettings::currentLevelIndex;
    const std::vector<std::string>& files =
        GameSettings::currentLevelPackName.empty() ? GameSettings::mLevelList : mLevelFiles;
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number.
    if (index < 0 || static_cast<size_t>(index) >= files.size()) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_LevelSelect: no level at list index %d\n", index);
        return;
    }
    // A copy, so the name stays valid if the list it came from changes while the new screen is set
    // up.
    const std::string file = files[static_cast<size_t>(index)];
    if (GameSettings::currentLevelPackName.empty()) {
        _startListedLevel(file);
        return;
    }
    // The pack's own storyline is passed as the filter, since the one in play may be another.
    GameSettings::goPlayLevel(file, -1, std::vector<int>{packStoryline(GameSettings::currentLevelPackName)});
    mMusicFadeTime = 0.25f;
}

// Picks one of three targets: the editor in edit mode, normal play for a file with a level row, or
// ST_WaterTest with the raw file and a fixed camera for the rest.
void Screen_LevelSelect::_startListedLevel(const std::string& file)
{
    if (mEditMode) {
        Torvane::PropertyList keys;
        keys.setValueForKey("Level", Torvane::Property(file));
        // The folder path travels with the level under the same keys that _chooseListingEntry uses
        // to open a folder.
        for (size_t i = 0; i < mFolders.size(); ++i)
            keys.setValueForKey("Folder" + std::to_string(i), Torvane::Property(mFolders[i]));
        keys.setValueForKey("FolderSize", Torvane::Property(static_cast<int>(mFolders.size())));
        Torvane::ScreenManager::popAllScreens();
        Torvane::ScreenManager::pushScreen(ST_Editor, keys);
        Torvane::ScreenManager::commitScreenChanges();
        return;
    }
    // Levels of the game have a row under their name without extension, in
    // whichever storyline holds their pack: the listing spans them all, so
    // the search does too. Editor levels have none and are played by their
    // file as they stand.
    const std::string name = Torvane::StringHelper::removeExtension(file);
    std::string pack, facebookName, levelName;
    int packIndex = -1, levelIndex = -1, storyline = 0;
    bool bonus = false, secret = false;
    // The trailing empty vector stands for no storyline filter. Apart from the result, none of the
    // values filled in here is used.
    if (GameSettings::packAndLevelInfoFromLevelFilename(name, pack, packIndex, facebookName, levelName, levelIndex,
                                                        storyline, bonus, secret, std::vector<int>())) {
        GameSettings::goPlayLevel(name, -1, std::vector<int>());
        mMusicFadeTime = 0.25f;
        return;
    }
    Torvane::PropertyList keys;
    keys.setValueForKey("Level", Torvane::Property(file));
    keys.setValueForKey("CameraSize", Torvane::Property(Torvane::Vector2(64.0f, 96.0f)));
    keys.setValueForKey("CameraPos", Torvane::Property(Torvane::Vector2(0.0f, 0.0f)));
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_WaterTest, keys);
    Torvane::ScreenManager::commitScreenChanges();
}

// Advances the sprites first, which can run _spriteAnimationEventCallback and set an mGiftOpening
// entry; the loop below then picks it up in the same frame. That callback must not add or remove
// gifts while the first loop walks the list.
void Screen_LevelSelect::_updateGifts(float dt)
{
    for (Torvane::Sprite* gift : mGiftSprites)
        gift->update(dt);
    bool allFinished = false;
    for (size_t k = 0; k < mGiftSprites.size(); ++k) {
        if (!mGiftOpening[k])
            continue;
        mGiftTimes[k] += dt;
        const float t = mGiftTimes[k];
        Torvane::Sprite* gift = mGiftSprites[k];
        if (t >= 1.0f) {
            // Gifts open in index order, so once the last one has had its full second the earlier
            // ones are done too. It keeps its flag until the lists are cleared below.
            if (k + 1 == mGiftSprites.size())
                allFinished = true;
            else
                mGiftOpening[k] = false;
            continue;
        }
        const uint8_t a = alphaFor(t);
        gift->mColor = Torvane::Color(a, a, a, a);
        gift->setLocalScale(mGiftScale + (mGiftEndScale - mGiftScale) * t);
        // The button follows the curve faster than the gift fades: the curve position reaches 1
        // when t is two thirds. Without a curve the button has its full size at once.
        const float c = mGiftPopCurve ? mGiftPopCurve->evaluate(1.5f * t) : 1.0f;
        if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(mGiftButtons[gift])) {
            button->setBaseSize(mButtonSize * c);
            button->mTextScale = mButtonTextScale * c;
        }
    }
    if (!allFinished)
        return;
    // The screen owns the gift sprites and frees them here; the buttons in mGiftButtons are just
    // referred to. Clearing the lists also makes later end events fail the range check in the
    // callback.
    for (Torvane::Sprite* gift : mGiftSprites)
        delete gift;
    mGiftSprites.clear();
    mGiftOpening.clear();
    mGiftTimes.clear();
    mGiftButtons.clear();
}

// Steps through states 1, 3, 2 and back to 0: fade the share buttons out, show the sheet, fade
// them in again. mShareTime rises to 1 on the way out and falls to 0 on the way back.
void Screen_LevelSelect::_updateShare(float dt)
{
    if (!mShareActive)
        return;
    if (mShareState == 1) {
        mShareTime += dt;
        if (mShareTime > 1.0f) {
            // The sheet waits for the next call, so that the buttons have been set fully
            // transparent before a screen capture is requested.
            mShareState = 3;
            mShareTime = 1.0f;
        }
    } else if (mShareState == 3) {
        Torvane::PropertyList sheet;
        sheet.setValueForKey("message", Torvane::Property(_shareText()));
        sheet.setValueForKey("capture_screen", Torvane::Property(1));
        _send(MID_ShowTweetSheet, sheet);
        mShareState = 2;
    } else if (mShareState == 2) {
        mShareTime -= dt;
        if (mShareTime <= 0.0f) {
            mShareTime = 0.0f;
            mShareState = 0;
            // The colours below are still set once more with f = 0, which restores the buttons
            // before the early return takes over.
            mShareActive = false;
            Torvane::PropertyList ads;
            ads.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_LevelSelect)));
            _send(MID_ShowAds, ads);
        }
    }
    // The factor makes the buttons vanish after 0.6 seconds, leaving 0.4 seconds with them out of
    // the picture.
    const float f = std::clamp(mShareTime * 1.6666666f, 0.0f, 1.0f);
    const uint8_t a = alphaFor(f);
    for (int id : {kShareTweet, kShareFacebook}) {
        if (Torvane::Widget_PushButton* share = _button(id)) {
            share->mTextColor = fadedColor(mShareButtonTextColor, f);
            share->mColor = Torvane::Color(a, a, a, a);
        }
    }
}

std::string Screen_LevelSelect::_shareText() const
{
    Torvane::PropertyList values;
    // The translated pack name fills the "s" placeholder of the share text.
    values.setValueForKey("s", Torvane::Property(Torvane::TextManager::getString(GameSettings::currentLevelPackName)));
    const std::string text =
        std::string(kShareHandle) + " " + Torvane::TextManager::getString("TRI_DUCK_PACK_SHARE") + " " + kShareHashtag;
    return Torvane::StringHelper::formatString(text, values);
}

// Starting motion is expressed through the two points: callers place previous on the side opposite
// to where the particle should head.
void Screen_LevelSelect::_addParticle(const Torvane::Vector2& position, const Torvane::Vector2& previous, float angle,
                                      const Torvane::Vector2& size, float lifetime, int textureIndex, bool falls)
{
    if (!mParticles)
        return;
    // Stays -1 if no slot was handed out, and the particle is then silently dropped.
    int index = -1;
    if (!mParticles->addParticle(1.0f, position, previous, angle, size, Torvane::Vector2(), Torvane::Vector2(),
                                 lifetime, 0.0f, textureIndex, index) ||
        index < 0)
        return;
    Torvane::Particle& particle = mParticles->mParticles[static_cast<size_t>(index)];
    particle.mFadeOutTime = 0.0f;
    particle.mUseGravity = falls;
}

void Screen_LevelSelect::_updateParticles(float dt)
{
    if (!mParticles)
        return;
    mParticles->updateParticles(dt);
    // The pull is added after the step, so it takes effect in the next one. Burst particles have
    // the gravity flag set and bubbles do not.
    for (Torvane::Particle& particle : mParticles->mParticles)
        if (particle.mActive && particle.mUseGravity)
            particle.mForce.y += 32.0f;
    // One chance in 15 per call, or about four bubbles a second at 60 frames. The storyline test
    // comes first, so no number is drawn when bubbles are off.
    if (GameSettings::currentStoryline != RururuvoConstants::ST_MYSTERY && Torvane::Random::next() % 15 == 0)
        _addBubble();
}

// Starts a bubble just below the bottom edge at a random place across the width, 0.025 to 0.05 of
// the screen width in size.
void Screen_LevelSelect::_addBubble()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float s = screen.x * (draw10001() * 0.0000025f + 0.025f);
    const Torvane::Vector2 position(screen.x * draw10001() * 0.0001f, screen.y * 1.05f);
    const float drift = draw10001();
    const float rise = draw10001();
    // Sideways the offset lies between -0.25 and 0.25. Downwards it is 0.4 to 0.6, which sends the
    // bubble up because y grows towards the bottom.
    const Torvane::Vector2 previous(position.x + drift * 0.00005f - 0.25f, position.y + rise * 0.00002f + 0.4f);
    // Gives 6.875 to 8.125 for ST_LOST_LEVELS and 5.5 to 6.5 otherwise, doubled on tablets.
    float lifetime = GameSettings::currentStoryline == RururuvoConstants::ST_LOST_LEVELS
                         ? 6.875f + draw10001() * 0.000125f
                         : 5.5f + draw10001() * 0.0001f;
    if (Torvane::PlatformManager::getInstancePtr()->mPlatformFlags & Torvane::PlatformManager::FAMILY_TABLET)
        lifetime *= 2.0f;
    // The cast to int comes before the subtraction, so the angle can be negative; it runs from -30
    // to 29.
    const float angle = static_cast<float>(static_cast<int>(Torvane::Random::next() % 60) - 30);
    const int textureIndex = static_cast<int>(Torvane::Random::next() % 2);
    _addParticle(position, previous, angle, Torvane::Vector2(s, s), lifetime, textureIndex, false);
}

// Restarts the gift's animation from its beginning, throws a ring of particles from its button and
// plays a sound. When the animation ends, _spriteAnimationEventCallback carries the chain on.
void Screen_LevelSelect::_playUnlockAnimationForSprite(int giftIndex)
{
    if (giftIndex < 0 || static_cast<size_t>(giftIndex) >= mGiftSprites.size())
        return;
    Torvane::Sprite* gift = mGiftSprites[static_cast<size_t>(giftIndex)];
    if (Torvane::SharedPtr<Torvane::SpriteAnimation> current = gift->getCurrentAnimation())
        gift->playAnimation(current->getName(), 0.0f);

    // Indexing the map adds a null entry for an unknown gift, which the next test then turns away.
    Torvane::Widget* button = mGiftButtons[gift];
    if (!button)
        return;
    const Torvane::Vector2 p = button->getWorldPosition();
    // The burst starts a quarter of a button height above the centre.
    const Torvane::Vector2 q(p.x, p.y - 0.25f * mButtonSize.y);
    // Six to eight particles spread evenly from a random angle: with 6 of them and a start of 30
    // they leave at 30, 90, 150 and so on. Those with an odd number go at half speed, giving an
    // inner and an outer ring.
    const int n = 6 + static_cast<int>(Torvane::Random::next() % 3);
    const float a0 = static_cast<float>(Torvane::Random::next() % 361);
    for (int j = 0; j < n; ++j) {
        float v = 0.01f * Torvane::ScreenCoord::sScreenSize.x;
        if (j % 2 == 1)
            v *= 0.5f;
        const float b = (a0 + 360.0f * static_cast<float>(j) / static_cast<float>(n)) * kPi / 180.0f;
        const Torvane::Vector2 previous = q - Torvane::Vector2(std::cos(b), std::sin(b)) * v;
        // Picks textures 2 to 5; bubbles use 0 and 1 of the same list.
        const int textureIndex = 2 + static_cast<int>(Torvane::Random::next() % 4);
        _addParticle(q, previous, 0.0f, Torvane::Vector2(mButtonSize.x / 3.0f, mButtonSize.x / 3.0f), 1.5f,
                     textureIndex, true);
    }

    const int x = button->getWidgetNameAsInt() - FIRST_LEVEL_BUTTON;
    const int m = Torvane::SoundManager::getInstancePtr()->soundCountForGroup(210);
    // The sound follows the button's position and wraps round: with 5 sounds, button 7 plays
    // number 2. An empty group skips the modulo, which would divide by zero.
    Torvane::SoundManager::getInstancePtr()->playSoundSpecific(210, m > 0 ? x % m : x, 1.0f);
}

void Screen_LevelSelect::_spriteAnimationEventCallback(void* event)
{
    const auto* record = static_cast<const Torvane::Sprite::AnimationEventCallbackParameters*>(event);
    if (!record || record->event != Torvane::SpriteAnimation::EVENT_ENDED)
        return;
    // Only a running sequence moves on: a gift that ends before the sequence
    // starts, or after the last one opened, has nothing to hand over.
    const int gifts = static_cast<int>(mGiftSprites.size());
    if (mUnlockIndex < 0 || mUnlockIndex >= gifts)
        return;
    // The gift at mUnlockIndex is taken as the one that ended; record->sprite is not compared. Its
    // fade begins now, while the next gift already starts its animation.
    mGiftOpening[static_cast<size_t>(mUnlockIndex)] = true;
    ++mUnlockIndex;
    if (mUnlockIndex < gifts)
        _playUnlockAnimationForSprite(mUnlockIndex);
}

// Reacts to the marker in the lid's animation, the moment at which the bonus button starts to rise
// out of the chest; update() then moves it.
void Screen_LevelSelect::_treasureSpriteAnimationEventCallback(void* event)
{
    const auto* record = static_cast<const Torvane::Sprite::AnimationEventCallbackParameters*>(event);
    if (!record || !record->sprite || std::string(record->sprite->getName()) != "treasureLid" ||
        record->event != Torvane::SpriteAnimation::EVENT_MARKER || mBonusWidgetId < 0)
        return;
    Torvane::Widget* bonus = mWidgetMgr->getWidget(mBonusWidgetId);
    if (!bonus || !mChestLid || !mChestFront)
        return;
    mRisingBonusButton = bonus;
    // Sandwiches the button between lid and front: with the button on layer 6 the lid gets 5, the
    // front 7 and the particles 6.
    mChestLid->setLayer(bonus->getLayer() - 1);
    mChestFront->setLayer(bonus->getLayer() + 1);
    mParticleLayer = mChestFront->getLayer() - 1;
    bonus->setLocalPosition(mBonusStartPos);
    bonus->mVisible = true;
}

void Screen_LevelSelect::touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition)
{
    mWidgetMgr->touchMoved(fingerId, position, previousPosition);
    for (SeaweedStrand* strand : mFrontSeaweed)
        strand->handleTouchMoved(position, previousPosition, 0.5f);
    for (SeaweedStrand* strand : mBackSeaweed)
        strand->handleTouchMoved(position, previousPosition, 1.0f);
}

// Paints the whole scene in one call, back to front in separate batches, and does nothing for
// layer 0. Which pass a widget falls into depends on its layer, so changing a layer can move it
// behind or in front of the character, the chest or the seaweed.
void Screen_LevelSelect::draw(int layer)
{
    if (layer == 0)
        return;
    using Torvane::SpriteBatch;
    setScreenProjection();

    Blending::premultiplied();
    mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, 0);
    // Flushed before the blending changes, since whatever is still in the batch would be drawn
    // with the new mode.
    mSpriteBatch.flush();

    Blending::multiplied();
    mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 1, 1);
    mSpriteBatch.flush();

    Blending::premultiplied();
    mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 2, 3);
    for (Torvane::Sprite* gift : mGiftSprites)
        gift->draw(&mSpriteBatch);
    mSpriteBatch.flush();

    mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    // The developer's folder listing fills the screen with its rows: the
    // character would stand over their strips and hide the names.
    const Torvane::Widget* listing = mWidgetMgr->getWidget(FIRST_LISTING_ENTRY);
    if (mCharacter && !(listing && listing->mVisible))
        mCharacter->draw(&mSpriteBatch, true, false);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 4, 4);
    mSpriteBatch.flush();

    mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    for (SeaweedStrand* strand : mFrontSeaweed)
        strand->draw(&mSpriteBatch);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 5, 8);
    if (mChestFront)
        mChestFront->draw(&mSpriteBatch);
    // Chest parts and particles share this batch, where the layers set by the treasure callback
    // decide their order.
    if (mChestLid)
        mChestLid->draw(&mSpriteBatch);
    if (mParticles)
        mParticles->drawParticles(mSpriteBatch, mParticleTextures, Torvane::Color::White, mParticleLayer);
    mSpriteBatch.flush();

    mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    for (SeaweedStrand* strand : mBackSeaweed)
        strand->draw(&mSpriteBatch);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 9, -1);
    mSpriteBatch.flush();
}

// Buttons with consecutive ids are handled by range first, the rest by the switch.
void Screen_LevelSelect::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget*)
{
    // Pressing something else in between starts the secret count over.
    if (widgetId != kSecret)
        mSecretTapCount = 0;

    if (widgetId >= FIRST_LEVEL_BUTTON && widgetId < FIRST_LEVEL_BUTTON + LEVEL_BUTTON_COUNT) {
        _pressLevelButton(widgetId);
        return;
    }
    if (widgetId >= FIRST_LISTING_ENTRY && widgetId <= LAST_LISTING_ENTRY) {
        _chooseListingEntry(widgetId - FIRST_LISTING_ENTRY);
        return;
    }
    switch (widgetId) {
    case 0:
        // valInt1 is used directly as an index into GameSettings::mLevelList.
        _chooseListedLevel(ret.valInt1);
        break;
    case kBack:
        backKeyPressed();
        break;
    case kSecret:
        // The old count is compared, so the values 0, 1 and 2 make the third press in a row open
        // the level.
        if (mSecretTapCount++ >= 2) {
            mSecretTapCount = 0;
            GameSettings::goPlayLevel("/Levels/make_a_wish", -1, std::vector<int>());
        }
        break;
    case kShareTweet: {
        Torvane::PropertyList event;
        event.setValueForKey("Event", Torvane::Property("MiscEvent"));
        event.setValueForKey("TriduckTweet", Torvane::Property(1));
        _send(MID_LogAnalyticsEvent, event);
        // Set before the request goes out, because _networkAnswer ignores a reply when nothing is
        // pending, even one that arrives during the call.
        mTweetPending = true;
        _send(MID_CheckNetwork);
        break;
    }
    case kShareFacebook: {
        Torvane::PropertyList event;
        event.setValueForKey("Event", Torvane::Property("MiscEvent"));
        event.setValueForKey("TriduckFacebook", Torvane::Property(1));
        _send(MID_LogAnalyticsEvent, event);
        mFacebookPending = true;
        _send(MID_CheckNetwork);
        break;
    }
    case kTieInVideo:
        _send(MID_OpenTieInVideo);
        break;
    case kUnlockOneCalendarLevel:
        _developerUnlock(false);
        break;
    case kUnlockAllCalendarLevels:
        _developerUnlock(true);
        break;
    case kListToggle:
    default:
        break;
    }
}

// An unlocked level is stored for update() to start. A locked one shows its start date if it is of
// the dated type and gets a squash and a sound, unless a squash is still running.
void Screen_LevelSelect::_pressLevelButton(int widgetId)
{
    const size_t k = static_cast<size_t>(widgetId - FIRST_LEVEL_BUTTON);
    if (k < mLevelUnlocked.size() && mLevelUnlocked[k]) {
        Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
        if (sound->isMusicPlaying())
            sound->stopMusic();
        GameSettings::currentLevelIndex = static_cast<int>(k);
        mPlaySelectedLevel = true;
        return;
    }
    if (k < mLevelNames.size())
        _showCalendarStartDate(static_cast<int>(k));
    if (mLockedPressTime == 0.0f) {
        mLockedPressWidgetId = widgetId;
        mLockedPressTime = 0.5f;
        Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(10, 1.0f, 1.0f);
    }
}

// The index must lie within mLevelNames, which the caller checks. Levels of a type other than 2,
// or without a row, show nothing.
void Screen_LevelSelect::_showCalendarStartDate(int index)
{
    Torvane::DatabaseIterator row("Type, strftime('%s', StartDate), Available", "LevelInfo",
                                  "Name = ? AND PackName = ?", "",
                                  Torvane::DatabaseValues{mLevelNames[static_cast<size_t>(index)],
                                                          GameSettings::currentLevelPackName});
    if (!row.next() || row.getIntAtIndex(0) != 2)
        return;
    Torvane::PropertyList alert;
    // strftime with '%s' yields seconds since the start of 1970, which are read as a long for the
    // date text.
    alert.setValueForKey("Text", Torvane::Property(DateText::format(Torvane::TextManager::getString("DO_NOT_OPEN"),
                                                                    row.getLongAtIndex(1))));
    Torvane::ScreenManager::pushScreen(ST_FullScreenAlert, alert);
    Torvane::ScreenManager::commitScreenChanges();
}

bool Screen_LevelSelect::messageRx(const Torvane::Message& message)
{
    const Torvane::PropertyList& values = message.mProperties;
    // An absent key reads as 0, so a report without "isAvailable" hides the share button.
    auto intValue = [&values](const char* key) {
        const Torvane::Property* value = values.getValueForKey(key);
        return value ? value->asInt() : 0;
    };
    switch (message.mID) {
    case MID_ReportDropboxFiles:
        _showFolderListing(message);
        return true;
    case MID_ReportNetworkStatus: {
        bool handled = false;
        _networkAnswer(message, handled);
        return handled;
    }
    case MID_ReportTwitterAvailable:
        if (Torvane::Widget* share = mWidgetMgr->getWidget(kShareTweet))
            share->mVisible = intValue("isAvailable") != 0;
        return false;
    case MID_ReportFacebookAvailable:
        if (Torvane::Widget* share = mWidgetMgr->getWidget(kShareFacebook))
            share->mVisible = intValue("isAvailable") != 0;
        return true;
    case MID_ReportFacebookLoginState:
        // Second half of the Facebook share: _networkAnswer asked for the login, and the post goes
        // out after a positive answer. Otherwise nothing more happens.
        if (intValue("isLoggedIn") != 0) {
            Torvane::PropertyList post;
            Torvane::PropertyList pack;
            pack.setValueForKey("s", Torvane::Property(
                                         Torvane::TextManager::getString(GameSettings::currentLevelPackName)));
            post.setValueForKey("message", Torvane::Property(Torvane::StringHelper::formatString(
                                               Torvane::TextManager::getString("TRI_DUCK_PACK_SHARE"), pack)));
            post.setValueForKey("capture_screen", Torvane::Property(1));
            _send(MID_PostToFacebook, post);
        }
        return true;
    default:
        return false;
    }
}

// Resolves one pending share per reply and leaves handled untouched when none is waiting. If both
// are pending, the first reply serves Facebook and the tweet waits for the next, as each press
// sent its own check.
void Screen_LevelSelect::_networkAnswer(const Torvane::Message& message, bool& handled)
{
    if (!mFacebookPending && !mTweetPending)
        return;
    handled = true;
    const Torvane::Property* status = message.mProperties.getValueForKey("IsConnected");
    // A reply without the key counts as offline.
    const bool connected = status && status->asInt() != 0;
    if (mFacebookPending) {
        mFacebookPending = false;
        if (connected)
            _send(MID_LogInFacebook);
    } else {
        mTweetPending = false;
        if (connected) {
            // Hands over to _updateShare, which starts by fading the share buttons and sends
            // MID_ShowAds when it is finished.
            mShareActive = true;
            mShareState = 1;
            _send(MID_HideAds);
        }
    }
    if (connected)
        return;
    Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(11, 1.0f, 1.0f);
    Torvane::PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", Torvane::Property(0));
    dialogue.setValueForKey("Header", Torvane::Property(Torvane::TextManager::getString("WHOOPS")));
    dialogue.setValueForKey("Body", Torvane::Property(Torvane::TextManager::getString("ERROR_NETWORK")));
    dialogue.setValueForKey("ID", Torvane::Property(kNetworkErrorDialogue));
    Torvane::ScreenManager::pushScreen(ST_Dialogue, dialogue);
    Torvane::ScreenManager::commitScreenChanges();
}

} // namespace Rururuvo
