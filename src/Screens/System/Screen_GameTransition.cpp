/*
 * Steps through a short transition between screens and, if asked, releases the game's characters,
 * sound and texture atlases on the way. enter() reports the screen to analytics and requests the
 * layout, while update() drives the work by advancing mState once per call until DONE_STATE.
 * Progress is counted in updates, not seconds, and does not wait for the layout, whose callback
 * only logs the result.
 */
#include "Screens/System/Screen_GameTransition.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

namespace Rururuvo {

namespace {

const char* const kChannel = "Screens";

} // namespace

Screen_GameTransition::Screen_GameTransition()
    : VLScreen(ST_GameTransition), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mState(0),
      mUnloadCharacters(false)
{
}

void Screen_GameTransition::loadPropertyList(const Torvane::PropertyList& properties)
{
    // Starting again from zero lets the same screen object run its steps once more.
    mState = 0;
    const Torvane::Property* unload = properties.getValueForKey("UnloadCharacters");
    // Only a value of exactly 1 turns the release on; a missing key or any other number leaves it
    // off.
    mUnloadCharacters = unload && unload->asInt() == 1;
}

void Screen_GameTransition::enter()
{
    Torvane::Message analytics(Torvane::MC_APPLICATION, MID_LogAnalyticsEvent);
    analytics.mProperties.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    analytics.mProperties.setValueForKey("ScreenEnter", Torvane::Property("Screen_GameTransition"));
    Torvane::BroadcastManager::getInstancePtr()->messageTx(analytics);
    _buildUI();
}

void Screen_GameTransition::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        "/Data/SN_GameTransition.xml", mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_GameTransition>(this, &Screen_GameTransition::_finishedLoadingWidgets)));
}

void Screen_GameTransition::_finishedLoadingWidgets(void* data)
{
    const bool ok = static_cast<const Torvane::WidgetLoadResult*>(data)->ok;
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "game transition layout %s\n",
                            ok ? "loaded" : "did not load");
}

bool Screen_GameTransition::messageRx(const Torvane::Message&)
{
    return false;
}

void Screen_GameTransition::update(float elapsed, bool)
{
    // The counter stands still while screens are changing, so no resources are released in the
    // middle of a switch.
    if (Torvane::ScreenManager::isTransitioning())
        return;
    mWidgetMgr->update(elapsed);
    if (mState >= DONE_STATE)
        return;
    Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "game transition step %d\n", mState);
    // Steps 0 and 1 only advance the counter, so the release falls on the third counted update. It
    // runs once per pass because mState moves on right after it. The done message is sent only on
    // this branch, after the resources are gone.
    if (mState == 2 && mUnloadCharacters) {
        Torvane::CharacterManager* characters = Torvane::CharacterManager::getInstancePtr();
        characters->removeSkeletonActorWithID(0);
        characters->removeSkeletonActorWithID(1);
        Torvane::SoundManager::teardown();
        Torvane::TextureManager::getManager()->unloadTextureAtlas("/Textures/objects.imagelist");
        Torvane::TextureManager::getManager()->unloadTextureAtlas("/Textures/particles.imagelist");
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "game resources released\n");
        Torvane::BroadcastManager::getInstancePtr()->messageTx(
            Torvane::Message(Torvane::MC_APPLICATION, MID_AnnounceTransitionDone));
    }
    ++mState;
}

void Screen_GameTransition::draw(int layer)
{
    // Once the steps are finished nothing more is drawn, although update() keeps updating the
    // widgets.
    if (layer == 0 || mState >= DONE_STATE)
        return;
    mSpriteBatch.start();
    setScreenProjection();
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, -1);
    mSpriteBatch.flush();
}

} // namespace Rururuvo
