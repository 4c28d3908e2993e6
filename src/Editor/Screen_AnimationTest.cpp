/*
 * Previews skeleton actors one at a time, playing their animations over a backdrop and under an
 * overlay. enter() builds the first actor before loading the layout, because the load callback
 * looks up the widgets and at once plays the first animation on that actor. Button events then
 * either step or replay animations on the current actor, or change mActorIndex and rebuild the
 * actor with its own position, scale and textures. The camera set up in loadPropertyList() turns
 * world offsets and scales into screen values, so it has to be configured before an actor is
 * placed.
 */
#include "Editor/Screen_AnimationTest.h"

#include "Effects/Blending.h"
#include "Animation/AnimationTypes.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/Property.h"

#include <string>

namespace Rururuvo {

namespace {

const char* const LAYOUT = "/Data/SN_AnimationTest.xml";
constexpr int MUSIC_GROUP = 2;

// How one actor is staged. The offset and scale are in world units and pass through the camera
// before they reach the actor. A null backdrop makes _reloadCurrentActor() hide both labels, and
// the overlay path is then not read.
struct Presentation {
    const char* backdrop;
    const char* overlay;
    Torvane::Vector2 offset;
    float scale;
};

const Presentation PRESENTATIONS[Screen_AnimationTest::ACTOR_COUNT] = {
    {"/Textures/room.png", "/Textures/room_overlay.png", RururuvoConstants::POBBLE_OFFSET, 0.09f},
    {"/Textures/Tolvek_Room.png", "/Textures/Tolvek_Room_Overlay.png", RururuvoConstants::TOLVEK_OFFSET, 0.1f},
    {nullptr, nullptr, Torvane::Vector2(0.0f, 0.0f), 0.25f},
};

Torvane::SharedPtr<Torvane::Texture> _texture(const char* path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

} // namespace

// Indexed by mActorIndex together with PRESENTATIONS, so both tables must list the actors in the
// same order.
const Screen_AnimationTest::ActorRow Screen_AnimationTest::SKELETON_ACTORS[ACTOR_COUNT] = {
    {"/Skeletons/pobble.skeleton", "/Animations/PobbleNew.xml"},
    {"/Skeletons/tolvekNew.skeleton", "/Animations/TolvekNew.xml"},
    {"/Skeletons/mystery_duck.skeleton", "/Animations/Mystery_Duck.xml"},
};

Screen_AnimationTest::Screen_AnimationTest()
    : VLScreen(ST_AnimationTest),
      mCamera(new Torvane::Camera(Torvane::Vector2(32.0f, 48.0f), Torvane::Vector2(16.0f, 24.0f))),
      mCameraController(new Torvane::CameraController()), mNameLabel(nullptr), mModeToggle(nullptr),
      mFlagToggle(nullptr), mActor(nullptr), mActorIndex(0)
{
}

Screen_AnimationTest::~Screen_AnimationTest()
{
    // The actor is already null if exit() has run, and deleting null does nothing. The controller
    // goes before the camera it was given.
    delete mActor;
    delete mCameraController;
    delete mCamera;
}

void Screen_AnimationTest::loadPropertyList(const Torvane::PropertyList& properties)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    if (const Torvane::Property* size = properties.getValueForKey("CameraSize")) {
        // Only the height is taken: the width follows the screen's aspect.
        const float height = size->asVector2().y;
        // The guard avoids dividing by zero before the screen size is known. On a 640 by 960
        // screen a height of 48 gives a width of 48 * 640 / 960 = 32.
        if (screen.y > 0.0f)
            mCamera->setSize(Torvane::Vector2(height * screen.x / screen.y, height));
    }
    if (const Torvane::Property* position = properties.getValueForKey("CameraPos"))
        mCamera->setPosition(position->asVector2());
    // Comes after both settings so that the controller starts from the configured camera.
    mCameraController->initCamera(mCamera);
}

// Takes a world offset from the screen's centre, with y negated before the conversion. On a 640 by
// 960 screen the converted offset is added to (320, 480).
Torvane::Vector2 Screen_AnimationTest::screenPositionFor(const Torvane::Vector2& offset) const
{
    const Torvane::Vector2 converted = mCamera->worldSizeToScreenSize(Torvane::Vector2(offset.x, -offset.y));
    return Torvane::ScreenCoord::sScreenSize * 0.5f + converted;
}

// Replaces the current actor, so a pointer to the old one must not be kept. The new actor has only
// its skeleton and animations loaded; callers follow up with init() and _resetActorPlayingState(),
// since nothing carries over from the old one.
void Screen_AnimationTest::_createActor()
{
    delete mActor;
    mActor = new Torvane::SkeletonActor();
    const ActorRow& row = SKELETON_ACTORS[mActorIndex];
    mActor->loadSkeletonWithAnimationDescriptions("Actor" + std::to_string(mActorIndex), row.skeleton,
                                                  row.description);
}

void Screen_AnimationTest::_resetActorPlayingState()
{
    // -1 so that the first step forward plays animation 0.
    mActor->setTestAnimationIndex(-1);
    mActor->setTestFlags(1);
    mActor->clearProps();
    // The layer belongs to the skeleton, which is new with every actor, so it is set again each
    // time.
    if (Torvane::Skeleton* skeleton = mActor->getSkeleton())
        skeleton->setLayer(ACTOR_LAYER);
}

void Screen_AnimationTest::enter()
{
    _createActor();
    const float s = PRESENTATIONS[0].scale;
    mActor->init(screenPositionFor(RururuvoConstants::POBBLE_OFFSET), "",
                 mCamera->worldSizeToScreenSize(Torvane::Vector2(s, s)), true);
    _resetActorPlayingState();
    if (GameSettings::musicOn)
        Torvane::SoundManager::getInstancePtr()->playMusicFromGroup(MUSIC_GROUP, false);
    Torvane::WidgetHelper::loadWidgetsXML(
        LAYOUT, mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_AnimationTest>(
            this, &Screen_AnimationTest::_finishedLoadingWidgets)));
}

void Screen_AnimationTest::_finishedLoadingWidgets(void* result)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR, "Screen_AnimationTest: %s did not load\n",
                                LAYOUT);
        return;
    }
    mNameLabel = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(NAME_LABEL));
    mModeToggle = dynamic_cast<Torvane::Widget_Toggle*>(mWidgetMgr->getWidget(MODE_TOGGLE));
    mFlagToggle = dynamic_cast<Torvane::Widget_Toggle*>(mWidgetMgr->getWidget(FLAG_TOGGLE));
    // The reset left the test index at -1, so this step forward starts animation 0 and puts its
    // name in the label.
    _playAnimation(NEXT_BUTTON);
}

void Screen_AnimationTest::_playAnimation(int which)
{
    if (!mActor)
        return;
    // A toggle that was not found counts as off, which means playing once with the flag false.
    const auto mode = (mModeToggle && mModeToggle->mOn) ? Torvane::APM_LOOP : Torvane::APM_ONCE;
    const bool flag = mFlagToggle && mFlagToggle->mOn;
    // Replay plays the index the actor is already on, so neither the index nor the name label
    // changes.
    if (which == REPLAY_BUTTON) {
        mActor->_playAnimation(mActor->getTestAnimationIndex(), Torvane::SkeletonActor::SOUND_STATE_ON, 0.0f, mode,
                               -1, flag);
        return;
    }
    // Any other button steps: forward for NEXT_BUTTON, backward otherwise. The call returns the
    // name of the animation it chose.
    const std::string name = mActor->playNextAnimation(which == NEXT_BUTTON, mode, flag);
    if (mNameLabel)
        mNameLabel->setText(name);
}

void Screen_AnimationTest::_changeActor(int step)
{
    // Adding the count before the remainder keeps the value from going negative: with three
    // actors, stepping back from 0 gives (0 - 1 + 3) % 3 = 2, and stepping on from 2 gives 6 % 3 =
    // 0.
    mActorIndex = static_cast<uint32_t>((static_cast<int>(mActorIndex) + step + ACTOR_COUNT) % ACTOR_COUNT);
    _reloadCurrentActor();
}

// Stages the actor at mActorIndex, which _changeActor() has already updated. No animation is
// started here; the index is reset, so the next step forward plays the new actor's first one.
void Screen_AnimationTest::_reloadCurrentActor()
{
    _createActor();
    const Presentation& presentation = PRESENTATIONS[mActorIndex];
    auto* backdrop = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(BACKDROP_LABEL));
    auto* overlay = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(OVERLAY_LABEL));
    if (presentation.backdrop) {
        if (backdrop)
            backdrop->setBGTexture(_texture(presentation.backdrop));
        if (overlay)
            overlay->setBGTexture(_texture(presentation.overlay));
    } else {
        if (backdrop)
            backdrop->mVisible = false;
        if (overlay)
            overlay->mVisible = false;
    }
    const float s = presentation.scale;
    mActor->init(screenPositionFor(presentation.offset), "", mCamera->worldSizeToScreenSize(Torvane::Vector2(s, s)),
                 true);
    _resetActorPlayingState();
}

void Screen_AnimationTest::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    switch (widgetId) {
    case NEXT_BUTTON:
    case PREVIOUS_BUTTON:
    case REPLAY_BUTTON:
        _playAnimation(widgetId);
        break;
    case BACK_BUTTON:
        backKeyPressed();
        break;
    case PREVIOUS_ACTOR_BUTTON:
        _changeActor(-1);
        break;
    case NEXT_ACTOR_BUTTON:
        _changeActor(1);
        break;
    default:
        break;
    }
}

void Screen_AnimationTest::update(float elapsed, bool)
{
    if (mActor)
        mActor->update(elapsed);
    mWidgetMgr->update(elapsed);
}

void Screen_AnimationTest::draw(int layer)
{
    if (layer == 0)
        return;
    setScreenProjection();
    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    // The widgets are drawn in two ranges split between layers 9 and 10, so that the actor can go
    // in between them. Its props are submitted separately, after the upper widgets.
    mWidgetMgr->drawLayerRange(mSpriteBatch, -1, 9);
    if (mActor)
        mActor->draw(&mSpriteBatch, true, false);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 10, -1);
    if (mActor)
        mActor->drawProps(&mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_AnimationTest::backKeyPressed()
{
    if (mLeaving)
        return;
    // Set before popping, so that a repeated back press returns early and only one screen is
    // popped.
    mLeaving = true;
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
}

void Screen_AnimationTest::exit()
{
    delete mActor;
    // Cleared because update(), draw() and _playAnimation() test the pointer, and the destructor
    // deletes it again.
    mActor = nullptr;
}

} // namespace Rururuvo
