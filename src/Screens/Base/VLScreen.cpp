/*
 * Gives screens their common behaviour around one widget manager, which the constructor creates
 * and the destructor frees. Touches are forwarded to it unchanged, and focus events on its buttons
 * become press and release sounds. A network check is a request and a later answer, tied together
 * by mWaitingForNetwork. The drawing helpers set up a projection in screen units and split the
 * widgets into batches by layer.
 */
#include "Screens/Base/VLScreen.h"

#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Utilities/BroadcastManager.h"

namespace Rururuvo {

namespace {

const int32_t kButtonPressSoundGroup = 140;
const int32_t kButtonReleaseSoundGroup = 141;
// The level select's page button has a sound of its own.
const int kSilentOnLevelSelectButton = 101;

} // namespace

VLScreen::VLScreen(unsigned int screenId)
    : Torvane::GameScreen(screenId), mWidgetMgr(new Torvane::WidgetManager(this, Torvane::ScreenCoord::sScreenSize)),
      mWaitingForNetwork(false)
{
}

VLScreen::~VLScreen()
{
    // The widgets are destroyed through the manager, so this has to come before the manager is
    // deleted.
    mWidgetMgr->clearAndDestroyAllWidgets();
    delete mWidgetMgr;
}

void VLScreen::beingStacked()
{
    mWidgetMgr->_clearFingers();
}

void VLScreen::touchDown(int fingerId, Torvane::Vector2 position)
{
    mWidgetMgr->touchDown(fingerId, position);
}

void VLScreen::touchMoved(int fingerId, Torvane::Vector2 position, Torvane::Vector2 previousPosition)
{
    mWidgetMgr->touchMoved(fingerId, position, previousPosition);
}

void VLScreen::touchUp(int fingerId, Torvane::Vector2 position)
{
    mWidgetMgr->touchUp(fingerId, position);
}

void VLScreen::handleFocus(Torvane::Widget* widget, Torvane::FocusEvent event)
{
    auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget);
    // The cast also accepts subclasses, so the type field is compared as well. Buttons that react
    // on down and disabled buttons make no sound here.
    if (!button || button->mWidgetType != Torvane::WT_PUSH_BUTTON || button->mReactOnDown || !button->mEnabled)
        return;
    if (button->getWidgetNameAsInt() == kSilentOnLevelSelectButton) {
        // The test is on the top of the stack, not on this screen: a button named 101 stays silent
        // only while the level select is on top.
        Torvane::GameScreen* top = Torvane::ScreenManager::peekTop();
        if (top && top->mName == ST_LevelSelect)
            return;
    }
    int32_t group;
    if (event == Torvane::FE_FINGER_DOWN)
        group = kButtonPressSoundGroup;
    else if (event == Torvane::FE_FINGER_LEFT || event == Torvane::FE_FINGER_UP)
        group = kButtonReleaseSoundGroup;
    else
        return;
    Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
}

// Commits changes that are already queued, so the caller makes its push, pop or menu request
// first, as PlaceholderScreen::backKeyPressed() does with goMainMenu().
void VLScreen::commitWithStandardFade()
{
    Torvane::PropertyList fade;
    fade.setValueForKey(Torvane::Transition::tk_pauseLength, Torvane::Property(0.1f));
    GameSettings::setStandardFadeProperties(fade);
    Torvane::ScreenManager::commitScreenChanges(1, 0.5f, fade);
}

void VLScreen::_checkNetwork()
{
    // Set before sending, because the host can answer while messageTx is still running, and
    // _networkStatusArrived() refuses an answer nobody waits for.
    mWaitingForNetwork = true;
    Torvane::BroadcastManager::getInstancePtr()->messageTx(Torvane::Message(Torvane::MC_APPLICATION, MID_CheckNetwork));
}

// True once per _checkNetwork(): the first report clears the flag, and later ones are ignored
// until the next request. On false `connected` is left as it was. A report without "IsConnected"
// counts as not connected.
bool VLScreen::_networkStatusArrived(const Torvane::Message& message, bool& connected)
{
    if (message.mID != MID_ReportNetworkStatus || !mWaitingForNetwork)
        return false;
    mWaitingForNetwork = false;
    const Torvane::Property* status = message.mProperties.getValueForKey("IsConnected");
    connected = status && status->asInt() != 0;
    return true;
}

void VLScreen::setScreenProjection()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is screen.y and top is 0, so y grows downwards from the upper edge.
    glOrthof(0.0f, screen.x, screen.y, 0.0f, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The near plane is at 0.1, so geometry at z 0 would be clipped. Moved to depth 0.11 it lies
    // just inside.
    glTranslatef(0.0f, 0.0f, -0.11f);
}

// With secondBatchLayer 3 the first batch gets the range -1 to 2 and the second 3 to -1. Flushing
// in between puts the second group over the first.
void VLScreen::drawWidgetsInTwoBatches(Torvane::WidgetManager& widgets, Torvane::SpriteBatch& batch,
                                       int secondBatchLayer)
{
    Blending::premultiplied();
    batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    widgets.drawLayerRange(batch, -1, secondBatchLayer - 1);
    batch.flush();
    batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    widgets.drawLayerRange(batch, secondBatchLayer, -1);
    batch.flush();
}

// Layer 1 needs another blend mode than its neighbours, so each batch is flushed before the mode
// changes. The premultiplied mode is the one left set.
void VLScreen::drawWidgetLayers(Torvane::WidgetManager& widgets, Torvane::SpriteBatch& batch)
{
    Blending::premultiplied();
    batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    widgets.drawLayerRange(batch, 0, 0);
    batch.flush();

    Blending::multiplied();
    batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    widgets.drawLayerRange(batch, 1, 1);
    batch.flush();

    Blending::premultiplied();
    batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    widgets.drawLayerRange(batch, 2, -1);
    batch.flush();
}

} // namespace Rururuvo
