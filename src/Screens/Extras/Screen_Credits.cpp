/*
 * Runs the credits page, from its host queries and layout to the walking character, the optional
 * car and the way out. enter() asks the host about the other game before loading the layout,
 * because _finishedLoadingWidgets() uses the answer to decide whether the car is set up. update()
 * advances one walk clock, from which both the walker and the car take their positions. A tap on
 * the car opens a dialogue and starts a size bounce; a yes to that dialogue comes back through
 * messageRx(), which arms a countdown that update() turns into a level start.
 */
#include "Screens/Extras/Screen_Credits.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Game/TextFormatter.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "Math/Curve.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/HostMessage.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Widgets/SiblingButtons.h"

#include <cmath>

namespace Rururuvo {

namespace {

constexpr int kMusicGroup = 1;
// Limit in chars of the finished label text, not of the version alone.
constexpr size_t kMaxVersionText = 127;

// 1 at the design size 320 x 480.
float diagonalScale(const Torvane::Vector2& screen)
{
    // Both dimensions count through the diagonal, so 640 x 960 gives 2 and a screen that is only
    // wider still grows the figures a little.
    return std::sqrt(screen.x * screen.x + screen.y * screen.y) * 0.0017334382f;
}

// Passes an empty callback, so nothing reports when the texture is ready. draw() therefore tests
// the pointer, and for the endcap the width too, on each frame.
Torvane::SharedPtr<Torvane::Texture> requestTexture(const char* path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

} // namespace

// The bounce curve is requested without a completion callback as well; _updateCar() falls back to
// a constant while the pointer is empty.
Screen_Credits::Screen_Credits()
    : VLScreen(ST_Credits), Torvane::MessageReceiver(Torvane::MC_APPLICATION),
      mLightingTexture(requestTexture("/Textures/credits_lighting.png")),
      mEndcapTexture(requestTexture("/Textures/Endcap-01.jpg")), mVintropeInstalled(false),
      mAchievementReported(false), mLevelCountdown(0), mCharacter(nullptr), mCar(nullptr), mWalkTime(0.0f),
      mCarTime(0.0f), mCarGrowing(false), mCarShrinking(false), mCarGrown(false), mBounceTime(0.0f), mCarBaseY(0.0f)
{
    Torvane::CurveManager::getManager()->getCurve(&mBounceCurve, "/Curves/zero_to_one_with_bounce.xml",
                                                      Torvane::SharedPtr<Torvane::Callback>());
}

// The car skeleton belongs to this screen. The character came from CharacterManager and is not
// deleted here.
Screen_Credits::~Screen_Credits()
{
    delete mCar;
}

void Screen_Credits::enter()
{
    Torvane::PropertyList entered;
    entered.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    entered.setValueForKey("ScreenEnter", Torvane::Property("Screen_Credits"));
    sendToHost(MID_LogAnalyticsEvent, entered);
    // Answered while it is sent, so the car is known before the layout.
    sendToHost(MID_CheckVintropeInstalled);
    _buildUI();
    mLevelCountdown = 0;

    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    mCharacter = Torvane::CharacterManager::getInstancePtr()->getSkeletonActorWithID(0);
    if (mCharacter) {
        // One factor for both axes keeps the character's proportions on any screen shape.
        const float s = diagonalScale(screen);
        // Placed off the right edge; the first update puts it on its walk line.
        mCharacter->init(Torvane::Vector2(1.35f * screen.x, 0.8f * screen.y), "MainMenu", Torvane::Vector2(s, s),
                         true);
        mCharacter->playAnimation("Walk", Torvane::SkeletonActor::SOUND_STATE_OFF, 0.0f, Torvane::APM_LOOP, -1,
                                  true);
    }

    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    // Music of the right group that is already playing goes on without a restart; another group,
    // or silence, is replaced.
    if (GameSettings::musicOn && (sound->getCurrentMusicGroup() != kMusicGroup || !sound->isMusicPlaying()))
        sound->playMusicFromGroup(kMusicGroup, false);
    sendToHost(MID_HideAds);
}

void Screen_Credits::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        "/Data/SN_Credits.xml", mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Credits>(this, &Screen_Credits::_finishedLoadingWidgets)));
}

// Runs when the layout load reports back. On failure it stops before touching any widget, so
// neither the car skeleton nor the version string is requested.
void Screen_Credits::_finishedLoadingWidgets(void* result)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_Credits: /Data/SN_Credits.xml did not load\n");
        return;
    }
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    Torvane::Widget* car = mWidgetMgr->getWidget(CAR_BUTTON);
    // Both are needed: the host's yes and a car button in the layout. Otherwise no skeleton is
    // loaded, mCar stays null and _updateCar() returns early.
    if (mVintropeInstalled && car) {
        car->mVisible = true;
        const float s2 = diagonalScale(screen) * 0.5f;
        const Torvane::Vector2 start(-0.1f * screen.x, car->getLocalPosition().y);
        // Resting height of the car, which _updateCar() uses as the reference for its vertical
        // position.
        mCarBaseY = car->getLocalPosition().y;
        Torvane::Skeleton::loadSkeletonWithCallback(
            "/Skeletons/Armature_5.skeleton",
            Torvane::SharedPtr<Torvane::Callback>(
                new Torvane::MemberCallback<Screen_Credits>(this, &Screen_Credits::_skeletonLoadedCallback)),
            start, 0.0f, Torvane::Vector2(s2, s2), "Vintrope");
        car->setLocalPosition(start);
        // The y scale is negative here although the skeleton is loaded with a positive one. This
        // value reaches the car only while a bounce is running.
        mCarBaseScale = Torvane::Vector2(s2, -s2);
        // On-screen size of the button at rest, taken before any bounce changes its base size.
        // Both the tap area and the height correction are computed from it.
        const Torvane::Vector2 scale = car->getWorldScale();
        mCarButtonBaseSize = Torvane::Vector2(scale.x * car->mBaseSize.x, scale.y * car->mBaseSize.y);
    }

    // Asked only now because the answer is written into the version label, which has to exist by
    // then.
    sendToHost(MID_RequestVersionString);

    if (auto* background = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(BACKGROUND)))
        background->setTileAnimation(RururuvoConstants::TILE_SPEED);
    SiblingButtons::shareTextScale({dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(2)),
                                    dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(3)),
                                    dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(5))});

    if (Torvane::TextManager::mCurrentLanguage != Torvane::LANGUAGE_JAPANESE)
        return;
    // Labels go down by 0.01 or 0.0175 of the screen height, 4.8 or 8.4 points at 480. Push
    // buttons at 320 x 480 go 4.8 points left and 6 down. Missing IDs are skipped, and other
    // widget types stay where they are.
    for (int id = 2; id <= 8; ++id) {
        Torvane::Widget* widget = mWidgetMgr->getWidget(id);
        if (!widget)
            continue;
        const Torvane::Vector2 at = widget->getLocalPosition();
        if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget)) {
            const float down = (id == 4 || id == 7 || id == 8) ? 0.0175f : 0.01f;
            label->setLocalPosition(Torvane::Vector2(at.x, at.y + down * screen.y));
            // The text origin is worked out again after the label has moved.
            label->_setTextTopLeft();
        } else if (dynamic_cast<Torvane::Widget_PushButton*>(widget)) {
            widget->setLocalPosition(Torvane::Vector2(at.x - 0.015f * screen.x, at.y + 0.0125f * screen.y));
        }
    }
}

// Takes ownership of the loaded skeleton and drops an earlier one, so a repeated load does not
// leak. A failed load leaves mCar as it was.
void Screen_Credits::_skeletonLoadedCallback(void* result)
{
    Torvane::Skeleton* skeleton = static_cast<Torvane::Skeleton::SkeletonLoadedParameters*>(result)->skeleton;
    if (!skeleton)
        return;
    delete mCar;
    mCar = skeleton;
    mCar->setScreenSpace(true);
    mCar->getAnimationManager().playAnimation("drive", Torvane::APM_LOOP, -1);
}

// Linear in time. Over the 7.5 second cycle x runs from 1.35 to -0.65 screen widths and y from
// 0.92 to 0.95 screen heights; on 320 x 480 that is from (432, 441.6) to (-208, 456). Both ends
// lie well off screen, which hides the jump back to the start.
Torvane::Vector2 Screen_Credits::walkerPosition(float t, const Torvane::Vector2& screen)
{
    return Torvane::Vector2((1.35f - 0.26666668f * t) * screen.x, (0.92f + 0.0039999965f * t) * screen.y);
}

void Screen_Credits::update(float elapsed, bool)
{
    if (mCharacter) {
        mCharacter->update(elapsed);
        mWalkTime += elapsed;
        // Subtracting keeps the remainder, so 7.6 becomes 0.1 and the pace stays even. The loop
        // also copes with a frame longer than a whole cycle.
        while (mWalkTime > WALK_CYCLE)
            mWalkTime -= WALK_CYCLE;
        mCharacter->setPosition(walkerPosition(mWalkTime, Torvane::ScreenCoord::sScreenSize));
    }
    // Has to follow the walk clock's advance, since the car's time is derived from mWalkTime.
    _updateCar(elapsed);

    // The flag is set before the report, so there is one attempt per screen object even if it
    // fails. The analytics event goes out only when reportAchievement() returns true.
    if (!mAchievementReported) {
        mAchievementReported = true;
        if (Torvane::AchievementManager::getInstancePtr()->reportAchievement("ACH_WHO", 100.0f, true)) {
            Torvane::PropertyList event;
            event.setValueForKey("Event", Torvane::Property("AchievementEvent"));
            event.setValueForKey("Achievement", Torvane::Property("ACH_WHO"));
            sendToHost(MID_LogAnalyticsEvent, event);
        }
    }

    mWidgetMgr->update(elapsed);

    // Armed with 3 by messageRx(), it goes 3, 2, 1, 0 and starts the level on the third update. At
    // 0 the first test fails, so the level is started once per yes.
    if (mLevelCountdown >= 1 && --mLevelCountdown == 0)
        GameSettings::goPlayLevel("/Levels/vnt3", -1, {});
}

// Does nothing until the host has confirmed the other game, the skeleton has arrived and the
// button exists, so it can be called from the first frame.
void Screen_Credits::_updateCar(float elapsed)
{
    Torvane::Widget* button = mWidgetMgr->getWidget(CAR_BUTTON);
    if (!mVintropeInstalled || !mCar || !button)
        return;
    mCar->update(elapsed * (mCarGrown ? 1.5f : 3.25f));
    // Two seconds behind the walker in the same cycle: before the walker's
    // second 2 the car is a whole cycle on, at walk time + 5.5.
    mCarTime = mWalkTime - 2.0f;
    if (mCarTime < 0.0f)
        mCarTime = mWalkTime + 5.5f;
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float x = (1.35f - 0.26666668f * mCarTime) * screen.x;
    // mBounceTime falls from 0.5 to 0, so the curve is read from 0 towards 1: with 0.25 left it is
    // read at 0.5. It is read before this frame's time is subtracted, so a bounce begins exactly
    // at 0. Without a curve the value is 1 and the size jumps straight to its end.
    const float c = mBounceCurve ? mBounceCurve->evaluate(1.0f - 2.0f * mBounceTime) : 1.0f;
    float factor = 0.0f;
    if (mCarShrinking) {
        mBounceTime -= elapsed;
        if (mBounceTime <= 0.0f)
            mCarShrinking = mCarGrown = false;
        // For a curve value going from 0 to 1 the factor falls from 2 to 1; the growing branch
        // takes it from 1 to 2. The flags may already have been cleared above, but this last
        // frame's factor is still applied.
        factor = 2.0f - c;
    } else if (mCarGrowing) {
        mBounceTime -= elapsed;
        if (mBounceTime <= 0.0f) {
            mCarGrowing = false;
            mCarGrown = true;
        }
        factor = 1.0f + c;
    }
    // 0 means no bounce is running, and the car and button keep the size they last had.
    if (factor > 0.0f) {
        mCar->setLocalScale(mCarBaseScale * factor);
        button->setBaseSize(mCarButtonBaseSize * factor);
    }
    // Moves the centre up by half of the added height, so the lower edge stays on the road. A
    // button 40 high that is now 80 on screen gives an offset of -20. It must come after
    // setBaseSize(), whose result it reads.
    const float y =
        mCarBaseY + 0.5f * (mCarButtonBaseSize.y - button->getWorldScale().y * button->mBaseSize.y);
    mCar->setLocalPosition(Torvane::Vector2(x, y));
    button->setLocalPosition(Torvane::Vector2(x, y));
}

// Draws in three batches, because the blend mode must not change while quads are still waiting:
// each batch is flushed before the next mode is set.
void Screen_Credits::draw(int layer)
{
    if (layer == 0)
        return;
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    setScreenProjection();
    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, 0);
    // The width test prevents a division by zero in the aspect ratio while the texture has no
    // size.
    if (mEndcapTexture && mEndcapTexture->width_ > 0) {
        const float height = screen.x * static_cast<float>(mEndcapTexture->height_) /
                             static_cast<float>(mEndcapTexture->width_);
        // Full screen width with the height following the picture's shape. A 640 x 320 picture on
        // a 320 x 480 screen is 160 high and centred at y 512, so its top 48 points show.
        mSpriteBatch.drawQuad(0, mEndcapTexture, Torvane::Vector2(0.5f * screen.x, screen.y + 0.2f * height), 0.0f,
                              Torvane::Vector2(screen.x, height), Torvane::Color::White, Torvane::VCBM_MODULATE);
    }
    mSpriteBatch.flush();

    // The lighting darkens the page by multiplying onto it.
    Blending::multiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    // Five per cent larger than the screen, 336 points on a width of 320, so that its edges stay
    // out of sight.
    if (mLightingTexture)
        mSpriteBatch.drawQuad(mLightingTexture, screen * 0.5f, 0.0f, screen * 1.05f, Torvane::Color::White,
                              Torvane::VCBM_MODULATE);
    mSpriteBatch.flush();
    // Restored before the remaining widgets, the character and the car, which would otherwise be
    // multiplied onto the page too.
    Blending::premultiplied();

    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 1, -1);
    if (mCharacter)
        mCharacter->draw(&mSpriteBatch, true, false);
    if (mCar)
        mCar->draw(&mSpriteBatch);
    mSpriteBatch.flush();
}

// The three link buttons only fill in URLName and break to the shared MID_OpenLink at the end; the
// other cases return before it.
void Screen_Credits::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget*)
{
    Torvane::PropertyList link;
    switch (widgetId) {
    case BACK_BUTTON:
        backKeyPressed();
        return;
    case HELP_BUTTON:
        link.setValueForKey("URLName", Torvane::Property(6));
        break;
    case TERMS_BUTTON:
        link.setValueForKey("URLName", Torvane::Property(4));
        break;
    case PRIVACY_BUTTON:
        link.setValueForKey("URLName", Torvane::Property(5));
        break;
    case CAR_BUTTON: {
        if (!ret.valBool)
            return;
        Torvane::PropertyList dialogue;
        dialogue.setValueForKey("DialogueType", Torvane::Property(1));
        dialogue.setValueForKey("Header", Torvane::Property(Torvane::TextManager::getString("VNT3_THANKS_TITLE")));
        dialogue.setValueForKey("Body", Torvane::Property(Torvane::TextManager::getString("VNT3_THANKS_BODY")));
        // messageRx() compares this ID to tell the answer to this dialogue from answers to others.
        dialogue.setValueForKey("ID", Torvane::Property(THANKS_DIALOGUE_ID));
        Torvane::ScreenManager::pushScreen(ST_Dialogue, dialogue);
        Torvane::ScreenManager::commitScreenChanges();
        // A tap during a bounce still opens the dialogue but does not restart the bounce.
        // Otherwise taps alternate between growing and shrinking, depending on mCarGrown.
        if (mBounceTime <= 0.0f) {
            if (mCarGrown)
                mCarShrinking = true;
            else
                mCarGrowing = true;
            mBounceTime = 0.5f;
        }
        return;
    }
    default:
        return;
    }
    sendToHost(MID_OpenLink, link);
}

// Returns true for the host's report on the other game and for a yes to this screen's own
// dialogue. A yes with another ID, or none, gives false, as does the version report even after it
// has been used.
bool Screen_Credits::messageRx(const Torvane::Message& message)
{
    const Torvane::PropertyList& keys = message.mProperties;
    switch (message.mID) {
    case MID_ChooseDialogueYes: {
        const Torvane::Property* id = keys.getValueForKey("ID");
        if (!id || id->asInt() != THANKS_DIALOGUE_ID)
            return false;
        mLevelCountdown = 3;
        return true;
    }
    case MID_ReportVintropeInstalled: {
        const Torvane::Property* installed = keys.getValueForKey("installed");
        // A report without the key counts as not installed.
        mVintropeInstalled = installed && installed->asInt() == 1;
        return true;
    }
    case MID_ReportVersionString: {
        auto* label = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(VERSION_LABEL));
        const Torvane::Property* version = keys.getValueForKey("version");
        if (label && version) {
            // The label's own text is the pattern the version is put into, so the layout decides
            // the wording around it.
            std::string text = TextFormatter::format(label->mText, {version->asString()});
            if (text.size() > kMaxVersionText)
                text.resize(kMaxVersionText);
            label->setText(text);
        }
        return false;
    }
    default:
        return false;
    }
}

void Screen_Credits::backKeyPressed()
{
    if (mLeaving)
        return;
    mLeaving = true;
    // Counted before the pop, which may change the stack. With another screen underneath, that one
    // comes back; otherwise the settings screen is pushed so the stack is not left empty.
    const bool alone = Torvane::ScreenManager::mScreenStack.size() <= 1;
    Torvane::ScreenManager::popScreen(false, false);
    if (alone)
        Torvane::ScreenManager::pushScreen(ST_Settings);
    commitWithStandardFade();
}

} // namespace Rururuvo
