/*
 * Brings lost textures back a little per update while a loading bar fills. Entering builds the
 * widgets, counts the invalid textures and turns notices off; each update then holds the queued
 * screen changes and reloads a single texture. When none is left, one last pass reloads the
 * sub-textures, asks for this screen's pop, commits the held changes and broadcasts that the
 * textures are restored. Later updates only make sure the pop goes through. Drawing happens on
 * layer 1 alone, over a black backdrop.
 */
#include "Screens/System/Screen_GraphicsContextRestore.h"

#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"

#include <algorithm>

namespace Rururuvo {

namespace {

const int kBackground = 0;
const int kBar = 1;
const int kLoadingText = 2;
// Height of the bar as a fraction of its own width: on a screen 1000 wide the bar is 400 wide and
// about 139 high.
const float kBarHeightToWidth = 0.34765625f;
const int kTolvekStoryline = 1;

void send(int32_t id)
{
    Torvane::BroadcastManager::getInstancePtr()->messageTx(Torvane::Message(Torvane::MC_APPLICATION, id));
}

// The screen's own textures were lost with the rest: they come back at once.
Torvane::SharedPtr<Torvane::Texture> reloadedTexture(const std::string& path)
{
    Torvane::SharedPtr<Torvane::Texture> texture = Torvane::TextureManager::getManager()->getTexture(
        path, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
    // The manager may find no texture for the path; the empty pointer is then returned as it is
    // and nothing is reloaded.
    if (texture.get())
        texture->reload(Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
    return texture;
}

} // namespace

Screen_GraphicsContextRestore::Screen_GraphicsContextRestore()
    : VLScreen(ST_GraphicsContextRestore), mTotal(0), mLoaded(0), mFinished(false)
{
    // Stays off until update has no invalid texture left, and is turned on just before the pop is
    // requested.
    mPoppable = false;
    mUpdateBelow = false;
}

void Screen_GraphicsContextRestore::_buildUI()
{
    const bool tolvek = GameSettings::currentStoryline == kTolvekStoryline;
    Torvane::SharedPtr<Torvane::Texture> barBackground = reloadedTexture("/Textures/ui_progress_bar_bg.png");
    Torvane::SharedPtr<Torvane::Texture> tile =
        reloadedTexture(tolvek ? "/Textures/tolvek_bricks_green.jpg" : "/Textures/hexagon_tiles.jpg");
    Torvane::SharedPtr<Torvane::Texture> fill =
        reloadedTexture(tolvek ? "/Textures/Tolvek_Loading_Bar.png" : "/Textures/ui_progress_bar_fg.png");

    const Torvane::Vector2 screen = Torvane::ScreenCoord::sScreenSize;
    const float barHeight = screen.x * 0.4f * kBarHeightToWidth;

    auto* background = new Torvane::Widget_Label(kBackground, screen * 0.5f, screen, tile);
    background->setTile(Torvane::Vector2(tolvek ? 1.875f : 5.0f, 0.0f), tolvek ? 1.0f : 0.55421686f);
    background->setLayer(0);

    auto* bar = new Torvane::Widget_ProgressBar(kBar, Torvane::Vector2(screen.x * 0.5f, screen.y * 0.6875f),
                                                Torvane::Vector2(screen.x * 0.4f, barHeight), barBackground, fill,
                                                0.0f, Torvane::Widget_ProgressBar::FM_CROP);
    bar->updateValue(0.0f);
    bar->setLayer(1);

    // Without this font only the text is left out; the bar and the background are still added
    // below.
    if (Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("outlined")) {
        // The label draws its letters from these pages, so they are reloaded here instead of
        // waiting for their turn in update.
        for (const Torvane::SharedPtr<Torvane::Texture>& page : font->getPageTextures())
            if (page.get())
                page->reload(Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
        auto* text = new Torvane::Widget_Label(
            kLoadingText, Torvane::Vector2(screen.x * 0.5f, screen.y * 0.6875f + barHeight),
            Torvane::Vector2(screen.x * 0.4f, barHeight), Torvane::SharedPtr<Torvane::Texture>(),
            Torvane::TextManager::getString("LOADING"), "outlined", 0.0f, Torvane::Widget_Label::VA_CENTER,
            Torvane::Widget_Label::HA_CENTER);
        text->mTextColor = Torvane::Color(34, 124, 158, 255);
        text->setLayer(1);
        mWidgetMgr->addWidget(text, 0);
    }
    mWidgetMgr->addWidget(bar, 0);
    mWidgetMgr->addWidget(background, 0);
}

void Screen_GraphicsContextRestore::enter()
{
    _buildUI();
    mLoaded = 0;
    // The extra one stands for the finishing pass and keeps the divisor above zero. With 9 invalid
    // textures the total is 10, so the ninth reload shows 0.9 and only the finishing pass fills
    // the bar.
    mTotal = static_cast<uint64_t>(Torvane::TextureManager::getManager()->countInvalidateTextures()) + 1;
    GameSettings::mAllowNotifications = false;
    send(MID_HideAds);
}

void Screen_GraphicsContextRestore::exit()
{
    // Repeats what the finishing pass does, so notices also come back if the screen is left before
    // that pass.
    GameSettings::mAllowNotifications = true;
}

void Screen_GraphicsContextRestore::recreateGraphicsContext()
{
    // Lost again while restoring: start over with fresh widgets.
    mWidgetMgr->clearAndDestroyAllWidgets();
    // The old widgets have to be gone by now, because _buildUI adds new ones under the same ids
    // and update finds the bar by its id. Entering again also takes a new count and sets the
    // progress back to zero.
    enter();
}

void Screen_GraphicsContextRestore::update(float elapsed, bool)
{
    // Opened on every update, but committed only once no invalid texture is left. The early return
    // after a reload therefore leaves the other screens' changes waiting.
    Torvane::ScreenManager::beginScreenChanges(Torvane::ScreenManager::SCM_HOLD);
    mWidgetMgr->update(elapsed);
    // Null when the widget is missing or of another type; both uses below check for that, and the
    // reloading goes on without a bar.
    auto* bar = dynamic_cast<Torvane::Widget_ProgressBar*>(mWidgetMgr->getWidget(kBar));

    Torvane::TextureManager* textures = Torvane::TextureManager::getManager();
    if (textures->reloadNextInvalidTexture()) {
        ++mLoaded;
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_DEBUG, "Loaded texture %d/%d\n",
                                static_cast<int>(mLoaded), static_cast<int>(mTotal));
        // Textures that become invalid after the count can push mLoaded past mTotal, so the
        // fraction is kept within 0 to 1.
        if (bar)
            bar->updateValue(std::min(1.0f, std::max(0.0f, static_cast<float>(mLoaded) / mTotal)));
        return;
    }
    // The finishing pass has already run. The pop is asked for again only while this screen is
    // still on top, so that no other screen is removed in its place.
    if (mFinished) {
        Torvane::GameScreen* top = Torvane::ScreenManager::peekTop();
        if (top && top->mName == ST_GraphicsContextRestore)
            Torvane::ScreenManager::popScreen(false, true);
        Torvane::ScreenManager::commitScreenChanges();
        return;
    }
    // Reached only when no invalid texture remains, so the sub-textures are reloaded after all the
    // whole ones.
    textures->reloadSubTextures();
    if (bar)
        bar->updateValue(1.0f);
    mPoppable = true;
    // At the front: the changes queued while restoring come after the pop.
    Torvane::ScreenManager::popScreen(false, true);
    Torvane::ScreenManager::commitScreenChanges();
    // Set before the broadcast, so whoever receives the message already finds notices allowed.
    GameSettings::mAllowNotifications = true;
    send(MID_AnnounceTexturesRestored);
    Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_DEBUG, "All textures loaded\n");
    mFinished = true;
}

void Screen_GraphicsContextRestore::draw(int layer)
{
    mSpriteBatch.start();
    if (layer == 1) {
        const Torvane::Vector2 screen = Torvane::ScreenCoord::sScreenSize;
        setScreenProjection();
        mSpriteBatch.drawQuadColored(screen * 0.5f, 0.0f, screen, Torvane::Color(0, 0, 0, 255));
        // The black quad was queued under the screen projection, so it is sent out before the
        // matrices below change.
        mSpriteBatch.flush();
        mSpriteBatch.start();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Puts the origin at the top left with y growing downwards, so the bar at 0.6875 of the
        // height sits in the lower half.
        glOrthof(0.0f, screen.x, screen.y, 0.0f, -1.0f, 1.0f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        Blending::premultiplied();
        mWidgetMgr->drawLayerRange(mSpriteBatch, 0, -1);
    }
    mSpriteBatch.flush();
}

} // namespace Rururuvo
