/*
 * Fills the palette from a file list sent by the host and turns a tap on a preview into an object
 * in the level editor. enter() sets up the camera and sends the request; the reply arrives in
 * messageRx, and _addPreviews loads each file, adds an icon where the table has one and places the
 * preview in a row. mPreviews owns the previews, keyed by object path, until exit() or the
 * destructor deletes them. Layout, drawing and picking share mCameraPos and mCameraSize, and drags
 * scroll only through mVelocity, which update() applies to the camera.
 */
#include "Editor/Screen_EditorObjectSelect.h"

#include "Editor/EditorCameraProjection.h"
#include "Editor/Screen_Editor.h"
#include "Effects/Blending.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "Interactive/InteractiveObject.h"
#include "Math/AABB.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/HostMessage.h"
#include "Screens/Base/ScreenTypes.h"
#include "Utilities/Color.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Logger;
using Torvane::Vector2;

const char* const kChannel = "Editor";
const char* const kLayout = "/Data/SN_EditorObjectSelect.xml";
const char* const kObjectFolder = "/Objects/";
const float kOutlineWidth = 0.2f;
const Torvane::Color kShade(0, 0, 0, 200);

// One row of the icon table. object is compared with the whole path built in _addPreviews, so it
// must hold the folder as well as the file name.
struct Icon {
    const char* object;
    const char* spriteName;
    // A sprite file, or an image when image is set.
    const char* source;
    bool image;
    bool tinted;
    Torvane::Color tint;
    // The size the icon is stretched to, per axis. The sign counts: a target with the opposite
    // sign to the sprite's own size gives a negative scale, which mirrors that axis.
    Vector2 target;
};

const Torvane::Color kCave(122, 108, 173, 255);
const Torvane::Color kDirt(194, 120, 66, 255);
const Torvane::Color kSpawner(192, 192, 0, 255);
const Vector2 kTileTarget(4.0f, -4.0f);

// Object files that show little by themselves get one of these behind them.
const Icon kIcons[] = {
    {"/Objects/balloon.hs", "balloon", "/Sprites/balloon.sprite", false, false, Torvane::Color(), Vector2(3.0f, 3.0f)},
    {"/Objects/star_platinum.hs", "mask", "/Sprites/star_seed.sprite", false, true, Torvane::Color(0, 0, 255, 255),
     Vector2(6.0f, -6.0f)},
    {"/Objects/mystery_cave_square.hs", "EditorCaveSquare", "/Textures/editor_cave_square.png", true, true, kCave,
     kTileTarget},
    {"/Objects/mystery_cave_slant_mid.hs", "EditorCaveSlantMid", "/Textures/editor_cave_slant_mid.png", true, true,
     kCave, kTileTarget},
    {"/Objects/mystery_cave_slant_high.hs", "EditorCaveSlantHigh", "/Textures/editor_cave_slant_high.png", true,
     true, kCave, kTileTarget},
    {"/Objects/mystery_cave_slant_low.hs", "EditorCaveSlantLow", "/Textures/editor_cave_slant_low.png", true, true,
     kCave, kTileTarget},
    {"/Objects/mystery_dirt_square.hs", "EditorDirtSquare", "/Textures/editor_cave_square.png", true, true, kDirt,
     kTileTarget},
    {"/Objects/mystery_dirt_slant_mid.hs", "EditorDirtSlantMid", "/Textures/editor_cave_slant_mid.png", true, true,
     kDirt, kTileTarget},
    {"/Objects/mystery_dirt_slant_high.hs", "EditorDirtSlantHigh", "/Textures/editor_cave_slant_high.png", true,
     true, kDirt, kTileTarget},
    {"/Objects/mystery_dirt_slant_low.hs", "EditorDirtSlantLow", "/Textures/editor_cave_slant_low.png", true, true,
     kDirt, kTileTarget},
    {"/Objects/mystery_cave_particle_spawner.hs", "EditorCaveParticleSpawner",
     "/Textures/editor_cave_particle_spawner.png", true, true, kSpawner, kTileTarget},
    {"/Objects/mystery_cave_empty.hs", "EditorCaveSquare", "/Textures/editor_cave_square.png", true, false,
     Torvane::Color(), kTileTarget},
    // In play the floater draws its log as a bending mesh and the algae
    // hider only the algae it grows on the earth: a plain preview of either
    // shows nothing but its frame.
    {"/Objects/floater_log.hs", "EditorFloaterLog", "/Sprites/floater_log.sprite", false, false, Torvane::Color(),
     Vector2(6.0f, 1.6f)},
    {"/Objects/algae_hider.hs", "EditorAlgae", "/Textures/ALGAE_S4_1.png", true, false, Torvane::Color(),
     kTileTarget},
};

const char* const kBalloon = "/Objects/balloon.hs";

// Grows the box by the quad a sprite draws, as it draws it.
void includeSprite(Torvane::AABB& box, Torvane::Sprite* sprite)
{
    // A hidden sprite, or one without an animation or frames, draws no picture and leaves the box
    // as it was.
    const Torvane::SharedPtr<Torvane::SpriteAnimation> animation = sprite->getCurrentAnimation();
    if (!sprite->mVisible || !animation || animation->getFrames().empty())
        return;
    Vector2 centre;
    Vector2 size;
    float angle = 0.0f;
    Torvane::Rect textureRect;
    animation->projectCurrentFrame(sprite->getWorldPosition(), sprite->getWorldAngle(), sprite->getWorldScale(),
                                   centre, angle, size, textureRect, sprite->mFlip);
    // Half the extent of a rotated rectangle along each axis. A 4 by 2 picture turned by 90
    // degrees has halves of 2 and 1, and reaches 1 sideways and 2 up and down. The absolute values
    // are needed because mirrored sprites have negative sizes and cosines change sign.
    const float c = std::fabs(std::cos(angle));
    const float s = std::fabs(std::sin(angle));
    const Vector2 half(std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f);
    const Vector2 extent(c * half.x + s * half.y, s * half.x + c * half.y);
    box.expandToInclude(centre - extent);
    box.expandToInclude(centre + extent);
}

} // namespace

// A picture may reach past the object's shapes (a balloon's string, a
// frame drawn wider than the body): the preview is laid out, and answers
// taps, by all it shows.
Torvane::AABB Screen_EditorObjectSelect::_pictureBox(InteractiveObject* preview)
{
    // Worked out anew on each call from the sprites' current frames, so the box can differ between
    // the layout and a later tap.
    Torvane::AABB box = preview->mAABB;
    for (const auto* sprites : {&preview->mBackgroundSprites, &preview->mSprites})
        for (const InteractiveObject::SpriteInfo& info : *sprites)
            includeSprite(box, info.sprite);
    return box;
}

Screen_EditorObjectSelect::Screen_EditorObjectSelect()
    : VLScreen(ST_EditorObjectSelect), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mVelocity(0.0f, 0.0f),
      mCameraPos(0.0f, 0.0f), mCameraSize(0.0f, 0.0f)
{
}

Screen_EditorObjectSelect::~Screen_EditorObjectSelect()
{
    // Covers destruction without exit(). After an exit() the map is already empty and this does
    // nothing.
    _destroyPreviews();
}

void Screen_EditorObjectSelect::loadPropertyList(const Torvane::PropertyList&) {}

void Screen_EditorObjectSelect::enter()
{
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    mVelocity = Vector2(0.0f, 0.0f);
    mCameraPos = Vector2(0.0f, 0.0f);
    // The height follows the screen's proportions: 1280 by 720 gives 64 / 1.778 = 36 units. A
    // screen of zero width falls back to a square view instead of dividing by zero.
    mCameraSize = Vector2(VIEW_WIDTH, screen.x > 0.0f ? VIEW_WIDTH / (screen.x / screen.y) : VIEW_WIDTH);
    Torvane::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr, Torvane::SharedPtr<Torvane::Callback>());
    Torvane::PropertyList request;
    request.setValueForKey("extension", Torvane::Property(std::string("hs")));
    request.setValueForKey("dir", Torvane::Property(std::string("/Content/Objects")));
    // Nothing is loaded here; the palette stays empty until messageRx gets the reply.
    sendToHost(MID_ListDropboxFiles, request);
}

void Screen_EditorObjectSelect::exit()
{
    _destroyPreviews();
}

void Screen_EditorObjectSelect::_destroyPreviews()
{
    for (auto& entry : mPreviews)
        delete entry.second;
    // The map must be emptied along with the deletes, since both exit() and the destructor come
    // through here and would otherwise free the previews twice.
    mPreviews.clear();
}

bool Screen_EditorObjectSelect::messageRx(const Torvane::Message& message)
{
    if (message.mID != MID_ReportDropboxFiles)
        return false;
    _addPreviews(message.mProperties);
    return true;
}

void Screen_EditorObjectSelect::_addPreviews(const Torvane::PropertyList& listing)
{
    const Torvane::Property* countValue = listing.getValueForKey("count");
    // A missing count is treated as an empty list.
    const int count = countValue ? countValue->asInt() : 0;
    if (count <= 0)
        return;
    // The rows are placed around the camera as it stands when the reply arrives, so enter() must
    // have set its size before.
    const float left = mCameraPos.x - mCameraSize.x / 2.0f + GAP;
    const float right = mCameraPos.x + mCameraSize.x / 2.0f - GAP;
    float rowTop = mCameraPos.y + mCameraSize.y / 2.0f - GAP;
    float rowBottom = rowTop;
    float x = left;
    for (int i = 0; i < count; ++i) {
        // The entries are keyed by their number as text, so a count of 2 means the keys "0" and
        // "1". A gap in the numbers is logged and skipped, and the rest still load.
        const Torvane::Property* entry = listing.getValueForKey(Torvane::StringHelper::uIntToStr(static_cast<unsigned>(i)));
        if (!entry) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "object palette: the listing has no entry %d\n", i);
            continue;
        }
        const std::string path = kObjectFolder + Torvane::StringHelper::removePath(entry->asString());
        auto* preview = new InteractiveObject(Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), true, false);
        Torvane::PropertyList properties;
        properties.setValueForKey("IgnoreVacuum", Torvane::Property(1));
        preview->init(path, properties, Torvane::SharedPtr<Torvane::Callback>());
        // The flag is read once init has run. Leaving before the map and the row position are
        // touched means a skipped object leaves no hole in the row.
        if (preview->mIgnoreInEditorObjectSelect) {
            delete preview;
            continue;
        }
        // A path listed twice keeps only the later preview. For a new path the map creates a null
        // slot, which delete accepts.
        InteractiveObject*& slot = mPreviews[path];
        delete slot;
        slot = preview;
        // The icon has to be in place before the box is measured, or the layout would not leave
        // room for it.
        _addIcon(path, preview);

        const Torvane::AABB box = _pictureBox(preview);
        const float w = box.Max.x - box.Min.x;
        const float h = box.Max.y - box.Min.y;
        float candidate = rowBottom;
        // A preview that would cross the right edge starts a new row below the lowest bottom so
        // far. One wider than the view still gets placed, at the left edge.
        if (x + w > right) {
            x = left;
            rowTop = rowBottom - GAP;
            candidate = rowTop;
        }
        // A row's bottom line drops only when a taller preview needs it, and those already placed
        // stay put. With rowTop at 14, a height of 6 puts the line at 14 - 4 - 6 = 4; a height of
        // 2 then rests on 4 as well, while a height of 10 lowers it to 0.
        rowBottom = h + GAP > rowTop - candidate ? rowTop - GAP - h : candidate;
        // Subtracting the box's minimum puts its lower left corner, not the object's origin, at
        // the row position. This relies on the preview having been measured while it stood at the
        // origin.
        preview->setLocalPosition(Vector2(x - box.Min.x, rowBottom - box.Min.y));
        preview->updateShapes();
        x += w + GAP;
    }
}

void Screen_EditorObjectSelect::_addIcon(const std::string& path, InteractiveObject* preview)
{
    const Icon* icon = nullptr;
    for (const Icon& candidate : kIcons)
        if (path == candidate.object)
            icon = &candidate;
    if (!icon)
        return;
    // The scale is changed before _addPreviews measures the preview, so the row gets the enlarged
    // size.
    if (path == kBalloon) {
        preview->setLocalScale(Vector2(3.0f, 3.0f));
        preview->updateShapes();
    }
    Torvane::Sprite* sprite = nullptr;
    if (icon->image) {
        Torvane::SharedPtr<Torvane::Texture> texture = Torvane::TextureManager::getManager()->getTexture(
            icon->source, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
        // The check comes before the sprite is created, so a missing picture costs only the icon
        // and the preview stays in the palette.
        if (!texture) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "object palette: no picture %s\n", icon->source);
            return;
        }
        sprite = new Torvane::Sprite(icon->spriteName, texture, Vector2(0.0f, 0.0f), Vector2(4.0f, -4.0f), 0.0f,
                                     "IDLE", 0);
    } else {
        sprite = new Torvane::Sprite(icon->spriteName, Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), 0);
        sprite->loadFromXML(icon->source, Torvane::SharedPtr<Torvane::Callback>());
    }
    if (icon->tinted)
        sprite->mColor = icon->tint;
    // The scale is the target divided by the natural size, per axis: a sprite 2 wide with a target
    // of 6 is scaled by 3.
    const Vector2 size = sprite->getCurrentSize();
    // A sprite file without a current frame has no size to fit.
    const Vector2 scale(size.x != 0.0f ? icon->target.x / size.x : 1.0f, size.y != 0.0f ? icon->target.y / size.y : 1.0f);
    preview->addSprite(sprite, Vector2(0.0f, 0.0f), 0.0f, scale, false, "");
}

Vector2 Screen_EditorObjectSelect::_toWorld(const Vector2& screenPoint) const
{
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    return Vector2(mCameraPos.x + mCameraSize.x * (screenPoint.x / screen.x - 0.5f),
                   mCameraPos.y + mCameraSize.y * (0.5f - screenPoint.y / screen.y));
}

void Screen_EditorObjectSelect::_pick(const Vector2& screenPoint)
{
    const Vector2 point = _toWorld(screenPoint);
    const std::string* chosen = nullptr;
    // The search runs in path order and stops at the first hit, so where two pictures overlap the
    // path that sorts first wins.
    for (const auto& entry : mPreviews) {
        if (_pictureBox(entry.second).contains(point)) {
            chosen = &entry.first;
            break;
        }
    }
    if (!chosen)
        return;
    // The editor is looked up by screen name, and the cast gives null when there is none; the
    // palette still closes then.
    auto* editor = dynamic_cast<Screen_Editor*>(Torvane::ScreenManager::getScreenWithName(ST_Editor));
    // chosen points at a key inside mPreviews, which exit() empties, so the path has to be handed
    // over before this screen is popped.
    if (editor)
        editor->addObject(*chosen);
    else
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "object palette: no level editor to take %s\n",
                       chosen->c_str());
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
}

void Screen_EditorObjectSelect::touchDown(int fingerId, Vector2 position)
{
    // A new touch stops a fling at once.
    mVelocity = Vector2(0.0f, 0.0f);
    VLScreen::touchDown(fingerId, position);
}

void Screen_EditorObjectSelect::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret,
                                            Torvane::Widget*)
{
    if (widgetId == BACK_BUTTON) {
        backKeyPressed();
        return;
    }
    if (widgetId != CANVAS)
        return;
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    // Each drag event replaces the velocity instead of adding to it. With a view 36 units high on
    // 720 pixels, a valFloat2 of 20 gives one unit per frame. The height check guards the
    // division.
    if (ret.valInt1 == Torvane::Widget_Canvas::CE_DRAG && screen.y > 0.0f)
        mVelocity.y = mCameraSize.y * ret.valFloat2 / screen.y;
    else if (ret.valInt1 == Torvane::Widget_Canvas::CE_TAP)
        _pick(Vector2(ret.valFloat1, ret.valFloat2));
}

void Screen_EditorObjectSelect::update(float elapsed, bool)
{
    mWidgetMgr->update(elapsed);
    // A step and a decay per frame, whatever the frame's length.
    mCameraPos.y += mVelocity.y;
    // The decay makes a fling run out: a velocity of 1 carries the camera 1 + 0.95 + 0.9025 and so
    // on, close to 20 units in all. Nothing here limits the camera to the rows.
    mVelocity = mVelocity * VELOCITY_DECAY;
}

void Screen_EditorObjectSelect::backKeyPressed()
{
    // Without this a second press during the close would pop the screen below as well.
    if (mLeaving)
        return;
    mLeaving = true;
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
}

void Screen_EditorObjectSelect::draw(int layer)
{
    // The world and the widgets are batched in separate calls because each sets its own
    // projection.
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 0)
        _drawWorld();
    else if (layer == 1)
        _drawWidgets();
    mSpriteBatch.flush();
}

void Screen_EditorObjectSelect::_drawWorld()
{
    setCameraProjection(mCameraPos, mCameraSize);
    Blending::premultiplied();
    // The shade fills exactly the current view, so it moves with the camera and dims what lies
    // behind the palette. Being black, it has the same colour values with or without premultiplied
    // alpha.
    mSpriteBatch.drawQuadColored(mCameraPos, 0.0f, mCameraSize, kShade);
    const Torvane::AABB view(mCameraPos - mCameraSize * 0.5f, mCameraPos + mCameraSize * 0.5f);
    // Three passes rather than one, so that all backgrounds are submitted before the first
    // preview's front and the red frames come last. The view test skips previews that are scrolled
    // out of sight.
    for (const auto& entry : mPreviews)
        if (entry.second->mAABB.intersects(view))
            entry.second->drawBackground(&mSpriteBatch, false, kOutlineWidth);
    for (const auto& entry : mPreviews)
        if (entry.second->mAABB.intersects(view))
            entry.second->draw(&mSpriteBatch);
    for (const auto& entry : mPreviews)
        if (entry.second->mAABB.intersects(view))
            entry.second->debugDrawAABB(&mSpriteBatch, Torvane::Color::Red, kOutlineWidth);
}

void Screen_EditorObjectSelect::_drawWidgets()
{
    // The widgets are laid out on the screen, so the world camera set for layer 0 has to be
    // replaced first.
    setScreenProjection();
    Blending::premultiplied();
    mWidgetMgr->drawAll(mSpriteBatch);
}

} // namespace Rururuvo
