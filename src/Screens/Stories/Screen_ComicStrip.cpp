/*
 * Turns a table of panel descriptions into property lists, feeds them with their textures to a
 * ComicStrip and then drives that strip. The constructor fills the strip, enter adds the widgets,
 * update advances both, and draw paints the widgets after the strip. The screen is left when the
 * strip finishes or is tapped past its end, by the restart button, or by the back key. These exits
 * share mEnded and mLeaving, so the first one taken shuts out the others.
 */
#include "Screens/Stories/Screen_ComicStrip.h"

#include "Effects/Blending.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_FingerCatcher.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/Rect.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ComicStrip.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Screens/Base/ScreenTypes.h"
#include "Utilities/Callback.h"
#include "Utilities/Color.h"

#include <string>

namespace Rururuvo {

namespace {

const char* const kLayout = "/Data/SN_ComicStrip.xml";

// One panel: picture, camera rectangles as fractions of the screen (x, y,
// width, height; a width of 0 leaves the player's default), timings in
// seconds, transition type (-1 none) and camera shake.
struct Panel {
    int picture;
    float heightScale;
    float start[4];
    float end[4];
    float prePause;
    float duration;
    float postPause;
    int transition;
    float transitionLength;
    int shake;
};

// Panels are added in this order. An empty rectangle is filled with zeros, so its key is left out.
// On a 320 x 480 screen the first row gives a picture of 320 x 960 whose camera moves from (0,
// 240) to (0, -240) at full screen size.
const Panel kPanels[] = {
    {0, 2.0f, {0.0f, 0.5f, 1.0f, 1.0f}, {0.0f, -0.5f, 1.0f, 1.0f}, 4.0f, 5.0f, 3.0f, 1, 1.5f, 0},
    {1, 1.0f, {0.0f, 0.1f, 0.7f, 0.7f}, {0.0f, 0.0f, 1.0f, 1.0f}, 0.0f, 4.0f, 2.0f, 0, 0.5f, 0},
    {2, 1.0f, {}, {}, 0.0f, 3.0f, 0.0f, -1, 0.0f, 0},
    {3, 1.0f, {}, {}, 0.0f, 2.0f, 0.0f, -1, 0.0f, 0},
    {4, 1.0f, {}, {}, 0.0f, 3.0f, 0.0f, 1, 1.5f, 2},
    {5, 1.0f, {-0.3f, -0.1f, 0.3f, 0.3f}, {-0.3f, -0.1f, 0.3f, 0.3f}, 0.0f, 2.0f, 0.0f, -1, 0.0f, 0},
    {5, 1.0f, {-0.2f, 0.3f, 0.3f, 0.3f}, {-0.2f, 0.3f, 0.3f, 0.3f}, 0.0f, 2.0f, 0.0f, -1, 0.0f, 0},
    {5, 1.0f, {0.0f, 0.0f, 0.9f, 0.9f}, {}, 0.0f, 4.0f, 0.0f, -1, 0.0f, 0},
};

// Converts fractions to screen units. The width alone decides whether the key is written, so a
// rectangle of width 0 is dropped even if its other numbers are set.
void setRect(Torvane::PropertyList& keys, const char* key, const float (&rect)[4])
{
    if (rect[2] == 0.0f)
        return;
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    keys.setValueForKey(key, Torvane::Property(Torvane::Rect(rect[0] * screen.x, rect[1] * screen.y,
                                                             rect[2] * screen.x, rect[3] * screen.y)));
}

} // namespace

// Writes only the keys that differ from the strip's defaults. The row for picture 4 yields
// Duration 3, Transition 1, TransitionLength 1.5, CameraShake 2 and CameraShakeDelay 0, with no
// Size, rectangles or pauses.
Screen_ComicStrip::Screen_ComicStrip() : VLScreen(ST_ComicStrip), mComic(new Torvane::ComicStrip()), mEnded(false)
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    for (const Panel& panel : kPanels) {
        Torvane::PropertyList keys;
        if (panel.heightScale != 1.0f)
            keys.setValueForKey("Size", Torvane::Property(Torvane::Vector2(screen.x, screen.y * panel.heightScale)));
        setRect(keys, "StartRect", panel.start);
        setRect(keys, "EndRect", panel.end);
        if (panel.prePause > 0.0f)
            keys.setValueForKey("PrePause", Torvane::Property(panel.prePause));
        keys.setValueForKey("Duration", Torvane::Property(panel.duration));
        if (panel.postPause > 0.0f)
            keys.setValueForKey("PostPause", Torvane::Property(panel.postPause));
        // 0 is a real transition type, so the test must let it through; only negative values mean
        // none.
        if (panel.transition >= 0) {
            keys.setValueForKey("Transition", Torvane::Property(panel.transition));
            keys.setValueForKey("TransitionLength", Torvane::Property(panel.transitionLength));
        }
        if (panel.shake > 0) {
            keys.setValueForKey("CameraShake", Torvane::Property(panel.shake));
            keys.setValueForKey("CameraShakeDelay", Torvane::Property(0.0f));
        }
        const std::string path = "/Textures/Cutscene-" + std::to_string(panel.picture) + ".png";
        mComic->addPanel(Torvane::TextureManager::getManager()->getTexture(
                             path, Torvane::SharedPtr<Torvane::Callback>(),
                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false),
                         keys);
    }
    // The strip gets one touch of its own before the player can tap; it has to come after the
    // loop, when the panels are in.
    mComic->handleTouch();
}

// Defined here because the header only forward-declares ComicStrip, and the unique_ptr needs the
// complete type to delete it.
Screen_ComicStrip::~Screen_ComicStrip() = default;

void Screen_ComicStrip::enter()
{
    Torvane::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr, Torvane::SharedPtr<Torvane::Callback>());
}

void Screen_ComicStrip::update(float elapsed, bool)
{
    mWidgetMgr->update(elapsed);
    // True means the strip has run out. Should it be reported on several frames, the latch in
    // endStrip lets only the first one act.
    if (mComic->update(elapsed))
        endStrip();
}

// Pop and push are covered by a single commit, so the player sees one transition rather than two.
void Screen_ComicStrip::_replaceStackThroughWhite(unsigned int screenId)
{
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(screenId);
    Torvane::PropertyList white;
    white.setValueForKey(Torvane::Transition::tk_color, Torvane::Property(Torvane::Color::White));
    Torvane::ScreenManager::commitScreenChanges(1, 1.0f, white);
}

void Screen_ComicStrip::endStrip()
{
    // One latch with the restart and the back key: two ways out could queue two stacks.
    if (mEnded || mLeaving)
        return;
    mEnded = true;
    _replaceStackThroughWhite(ST_LevelSelect);
}

void Screen_ComicStrip::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret, Torvane::Widget* widget)
{
    if (widgetId == W_FINGER_CATCHER && ret.valInt1 > 0) {
        auto* catcher = dynamic_cast<Torvane::Widget_FingerCatcher*>(widget);
        if (!catcher)
            return;
        for (const auto& caught : catcher->mCaughtFingers) {
            // Only a finger's first report counts, so a finger held down does not skip a panel on
            // each report. The flags are tested again for each finger because an earlier one in
            // the same loop may have ended the strip.
            if (caught.second.reportCount != 0 || mEnded || mLeaving)
                continue;
            // False means there was nothing left to skip to, which ends the strip.
            if (!mComic->handleTouch())
                endStrip();
        }
    } else if (widgetId == W_RESTART && !mEnded && !mLeaving) {
        mLeaving = true;
        // Restarting replaces the stack with this same screen id instead of rewinding mComic.
        _replaceStackThroughWhite(ST_ComicStrip);
    }
}

// Unlike the other exits, this removes just this screen and returns to the one below.
void Screen_ComicStrip::backKeyPressed()
{
    if (mLeaving || mEnded)
        return;
    mLeaving = true;
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
}

void Screen_ComicStrip::draw(int layer)
{
    // Both on the top layer: the strip must cover the screens below it, whose
    // top layers are drawn after every bottom layer.
    if (layer != 1)
        return;
    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    mComic->draw(mSpriteBatch);
    // The strip must be flushed before the matrices are reset; quads still waiting in the batch
    // would otherwise be drawn with the widgets' view instead of the strip's.
    mSpriteBatch.flush();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    setScreenProjection();
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

} // namespace Rururuvo
