/*
 * Draws the editor in two layers: layer 0 is the world seen through the camera, layer 1 the
 * widgets in screen coordinates. The world layer lets the fluids fill their off-screen targets
 * first, then goes from back to front: background, world, object backgrounds, objects, and at last
 * the marks of the selection. Link lines are worked out afresh at each draw from the entries and
 * pointers of the selected objects, so a changed link shows without further upkeep. The label code
 * at the end stands apart from drawing: it is called with a new text and lays the label out again
 * from its stored layout size and position.
 */
#include "Editor/Screen_Editor.h"

#include "Effects/Blending.h"
#include "Fluids/Fluids.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/LabelFit.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Interactive/Fan.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "Interactive/YSwitch.h"
#include "Math/ScreenCoord.h"
#include "Utilities/PlatformManager.h"

#include <algorithm>

namespace Rururuvo {

namespace {

// Devices of the lowest memory class have no room for the fluids' off-screen targets.
const uint32_t kLowestMemoryClass = 64;
// The editor's world passes: terrain, fluids, background, room and character.
const int kWorldDrawFlags = 27;
const float kOutlineWidth = 0.2f;
const Torvane::Vector2 kTargetSize(4.0f, 4.0f);
// The command buttons run down both edges: the back button stands for both
// columns, which mirror each other.
const int kBackWidget = 1;
// Pixels kept between the label and the button columns.
const float kLabelGap = 2.0f;

// Centres an orthographic view on the given position: a camera at (10, 5) with size (40, 20) shows
// x from -10 to 30 and y from -5 to 15.
void setWorldProjection(const Torvane::Vector2& position, const Torvane::Vector2& size)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(position.x - size.x / 2.0f, position.x + size.x / 2.0f, position.y - size.y / 2.0f,
             position.y + size.y / 2.0f, 0.05f, 5.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Geometry drawn at z = 0 would lie in front of the near plane at 0.05. Pushed back by 0.11 it
    // falls between the near and far planes and is not clipped.
    glTranslatef(0.0f, 0.0f, -0.11f);
}

// Both ends are dereferenced, so callers check a looked-up object or pointer for null before they
// pass it on.
void addLine(std::vector<Screen_Editor::LinkQuad>& quads, InteractiveObject* from, InteractiveObject* to,
             const Torvane::Color& color)
{
    quads.push_back({EditorDrawRules::line(from->getWorldPosition(), to->getWorldPosition()), color});
}

// A quoted value reads as one: for wrapping, the spaces inside quotes
// become no-break spaces (`hold`), and afterwards spaces again.
std::string unbreakable(const std::string& text, bool hold)
{
    // A no-break space takes two bytes in UTF-8, so holding a text makes it longer and the way
    // back must match both bytes.
    static const std::string kNoBreakSpace = "\xC2\xA0";
    std::string out;
    // The way back turns each no-break space into a plain one, also those that were in the text
    // before it was held.
    if (!hold) {
        for (size_t at = 0; at < text.size(); ++at) {
            if (text.compare(at, kNoBreakSpace.size(), kNoBreakSpace) == 0) {
                out += ' ';
                // The loop's own increment steps over one byte of the pair, so just the other is
                // added here.
                at += kNoBreakSpace.size() - 1;
            } else {
                out += text[at];
            }
        }
        return out;
    }
    // In `say "a b" c` the space between a and b is held and the other two stay plain. A quote
    // without a partner holds the spaces up to the end of the text.
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        out += quoted && c == ' ' ? kNoBreakSpace : std::string(1, c);
    }
    return out;
}

} // namespace

// An object in several groups takes the colour of the first one in mGroups. The index stays -1 for
// an object in no group, and the colour rules then receive that together with the platinum type.
Torvane::Color Screen_Editor::_getObjectHilightColor(InteractiveObject* object) const
{
    int group = -1;
    for (size_t i = 0; i < mGroups.size() && group < 0; ++i)
        if (mGroups[i].count(object))
            group = static_cast<int>(i);
    return EditorDrawRules::highlightColor(group, mGroupColors, object->mPlatinumType);
}

// Walks the selected objects and collects a coloured line for each link found from their side.
// Links are kept in two places: by name in an object's entry, and as pointers on spouts, balloons
// and fans. When both ends of a converter link are selected, each end adds its own line.
std::vector<Screen_Editor::LinkQuad> Screen_Editor::_linkQuads()
{
    std::vector<LinkQuad> quads;
    for (InteractiveObject* object : mSelectionOrder) {
        const ObjectData* entry = _entryOf(object);
        // An object without an entry has no named links, but its pointer links in the switch below
        // are still drawn.
        if (entry) {
            const bool fromYSwitch = object->mObjectType == InteractiveObject::OT_YSWITCH;
            // The cast is valid for a Y-switch alone. For other objects the pointer stays null,
            // which also selects the plain red line below.
            const auto* ySwitch = fromYSwitch ? static_cast<const YSwitch*>(object) : nullptr;
            for (size_t j = 0; j < entry->connections.size(); ++j) {
                const World::WorldSpoutConnection& connection = entry->connections[j];
                // A hand-made file may name an object that is not there.
                InteractiveObject* receiver = _getObject(connection.mSpoutName);
                if (!receiver)
                    continue;
                // The colour depends on the connection's index measured against the switch's two
                // band limits, so the order of the entry's connections carries meaning and must
                // not be changed by itself.
                const Torvane::Color lineColor =
                    ySwitch ? EditorDrawRules::bandColor(static_cast<int>(j), ySwitch->mFirstLeftSpout,
                                                         ySwitch->mFirstRightSpout)
                            : Torvane::Color::Red;
                addLine(quads, object, receiver, lineColor);
                // The line is coloured by its sender and the arrow by its receiver: a Y-switch
                // feeding a plain spout gives a band-coloured line with a red arrow, a spout
                // feeding a Y-switch a red line with a port-coloured one.
                const Torvane::Color arrowColor = receiver->mObjectType == InteractiveObject::OT_YSWITCH
                                                      ? EditorDrawRules::portColor(connection.mPort)
                                                      : Torvane::Color::Red;
                for (const EditorDrawRules::LineQuad& stroke :
                     EditorDrawRules::arrowHead(object->getWorldPosition(), receiver->getWorldPosition()))
                    quads.push_back({stroke, arrowColor});
            }
            for (const std::string& name : entry->connectedObjects)
                if (InteractiveObject* target = _getObject(name))
                    addLine(quads, object, target, Torvane::Color::Green);
        }
        switch (object->mObjectType) {
        case InteractiveObject::OT_FLUIDCONVERTER:
            // The link is stored on the spout, so from the converter's side it has to be searched
            // for. Entries may have no object, hence the null test before the type is read.
            for (const ObjectData& other : mObjects)
                if (other.object && other.object->mObjectType == InteractiveObject::OT_SPOUT &&
                    static_cast<Spout*>(other.object)->mConnectedConverter == static_cast<FluidConverter*>(object))
                    addLine(quads, object, other.object, Torvane::Color::Yellow);
            break;
        case InteractiveObject::OT_WATERBALLOON:
            if (Spout* spout = static_cast<WaterBalloon*>(object)->mAttachedSpout)
                addLine(quads, object, spout, Torvane::Color::Cyan);
            break;
        case InteractiveObject::OT_FAN: {
            auto* fan = static_cast<Fan*>(object);
            if (fan->mFanType == Fan::FAN_VACUUM && fan->mDrain)
                addLine(quads, object, fan->mDrain, Torvane::Color::Purple);
            break;
        }
        case InteractiveObject::OT_SPOUT:
        case InteractiveObject::OT_YSWITCH: {
            // A Y-switch is read as a Spout here, which is why both types can share this case.
            auto* spout = static_cast<Spout*>(object);
            if (spout->mConnectedConverter)
                addLine(quads, object, spout->mConnectedConverter, Torvane::Color::Yellow);
            break;
        }
        default:
            break;
        }
    }
    return quads;
}

void Screen_Editor::draw(int layer)
{
    // The world pass uses mWorld without a check, so this guard keeps it from running before
    // loading is done. It stands ahead of start, so that each started batch also reaches its
    // flush.
    if (!mIsTop || !mLoaded)
        return;
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 0)
        _drawWorldLayer();
    else if (layer == 1)
        _drawWidgetLayer();
    mSpriteBatch.flush();
}

void Screen_Editor::_drawWidgetLayer()
{
    setScreenProjection();
    Blending::premultiplied();
    mWidgetMgr->drawAll(mSpriteBatch);
}

void Screen_Editor::_drawWorldLayer()
{
    setWorldProjection(mCameraPos, mCameraSize);
    // The comparison is strict: a device of class 64 exactly skips the off-screen pass.
    if (Torvane::PlatformManager::getInstancePtr()->mMemoryClass > kLowestMemoryClass && mWorld->mFluids) {
        // Quads still waiting in the batch belong to the current framebuffer and have to go out
        // before the fluids bind their own.
        mSpriteBatch.flush();
        Torvane::GraphicsGL::State& state = Torvane::GraphicsGL::getState();
        // The state is a reference to live values that the fluids' pass will change, so
        // framebuffer and viewport are copied out here and put back afterwards.
        const int framebuffer = state.framebuffer;
        const int viewport[4] = {state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]};
        mWorld->mFluids->renderOffscreenTargets(mSpriteBatch, mCameraPos, mCameraSize);
        Torvane::GraphicsGL::bindFramebuffer(framebuffer);
        Torvane::GraphicsGL::setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        // Batch and projection are set up again, so that what follows does not depend on how the
        // off-screen pass left them.
        mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
        setWorldProjection(mCameraPos, mCameraSize);
    }

    const Torvane::AABB& bounds = mWorld->mWorldBounds;
    // The height is passed as minimum less maximum and so is negative: bounds from -50 to 50 give
    // -100. The position is the world's origin, not the middle of the bounds.
    mSpriteBatch.drawQuad(0, mBackgroundTexture, Torvane::Vector2(0.0f, 0.0f), 0.0f,
                          Torvane::Vector2(bounds.Max.x - bounds.Min.x, bounds.Min.y - bounds.Max.y),
                          Torvane::Color::White, Torvane::VCBM_MODULATE);
    // Sent out by itself, so that the background is down before the world draws over it.
    mSpriteBatch.flush();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);

    mWorld->draw(&mSpriteBatch, mCameraPos, mCameraSize, kWorldDrawFlags);
    // The backgrounds of the shown objects go in before the first object proper, so one object's
    // background is not laid over its neighbour.
    for (const ObjectData& entry : mObjects)
        if (_isShown(entry))
            entry.object->drawBackground(&mSpriteBatch, false, kOutlineWidth);
    for (const ObjectData& entry : mObjects)
        if (_isShown(entry))
            entry.object->draw(&mSpriteBatch);

    // The room marker shows just while no object is selected. Without a selection there are no
    // outlines or links either, so the pass can end here.
    if (mSelection.empty()) {
        if (mRoomSelected)
            mSpriteBatch.drawQuad(mTargetTexture, mWorld->mRoomPosition, 0.0f, kTargetSize, Torvane::Color::White,
                                  Torvane::VCBM_MODULATE);
        return;
    }
    for (InteractiveObject* object : mSelectionOrder)
        object->debugDrawAABB(&mSpriteBatch, _getObjectHilightColor(object), kOutlineWidth);
    for (const LinkQuad& link : _linkQuads())
        mSpriteBatch.drawQuad(mLineTexture, link.quad.centre, link.quad.angle, link.quad.size, link.color,
                              Torvane::VCBM_MODULATE);
}

// Puts the label back to its layout, tries the text on one line, and if that is too wide widens
// the label, wraps the text and lets the label grow. Starting from the layout each time keeps one
// long text from leaving its size to the next short one.
void Screen_Editor::_showInLabel(Torvane::Widget_Label& label, const std::string& text)
{
    // The top and bottom paddings keep their share of the label as it grows
    // down: its plate's rim is drawn stretched with it.
    const float before = label.getSize().y;
    // The shares are read before the size is reset, while paddings and height still belong
    // together. Paddings of 10 in a height of 100 give 0.1, and so do 20 in a label grown to 200.
    // A label without height gets shares of 0 instead of a division by zero.
    const float top = before > 0.0f ? label.mPaddingTop / before : 0.0f;
    const float bottom = before > 0.0f ? label.mPaddingBottom / before : 0.0f;
    label.setBaseSize(mLabelLayoutSize);
    label.setLocalPosition(mLabelLayoutPosition);
    const Torvane::Vector2 size = label.getSize();
    label.mPaddingTop = top * size.y;
    label.mPaddingBottom = bottom * size.y;
    const Torvane::BitmapFont* font = label.mFont;
    // Shares that add up to 1 or more would make the height formula below divide by zero or turn
    // negative, and an empty text has nothing to measure.
    if (!font || text.empty() || font->getLineHeight() <= 0.0f || top + bottom >= 1.0f) {
        label.setText(text);
        return;
    }
    // A reason shrunk to the layout's width would not be read: the label
    // keeps the size one line of its layout gives, inside the fit margin every
    // label keeps, and grows instead.
    const float paddingX = label.mPaddingLeft + label.mPaddingRight;
    const float paddingY = label.mPaddingTop + label.mPaddingBottom;
    const Torvane::Vector2 room = Torvane::LabelFit::inner(Torvane::Vector2(size.x - paddingX, size.y - paddingY));
    const Torvane::Vector2 oneLine = Torvane::LabelFit::measure(*font, text);
    float textScale = std::min(label.mBaseTextScale, room.y / oneLine.y);
    if (oneLine.x * textScale <= room.x) {
        label.setText(text);
        return;
    }
    const float margins = 2.0f * Torvane::LabelFit::margin();
    const Torvane::Widget* back = mWidgetMgr->getWidget(kBackWidget);
    // With a back button ending at 58 the column is 60, and a screen 480 wide leaves 360 for the
    // label. Without that button the full screen width counts. The label never gets narrower than
    // its layout.
    const float column = back ? back->mAABB.Max.x + kLabelGap : 0.0f;
    const float width = std::max(size.x, Torvane::ScreenCoord::sScreenSize.x - 2.0f * column);
    // The wrapping counts advances; the fit counts the ink that reaches past them.
    const float inkPast = (oneLine.x - font->measureString(text, 1.0f).x) * textScale;
    const float lineWidth = width - paddingX - margins - inkPast;
    // A name or a quoted value wider than a line would be cut apart: the
    // words shrink until the widest such piece fits a line whole.
    const std::string held = unbreakable(text, true);
    float widest = 0.0f;
    // Cuts the held text at its plain spaces. After the last piece find reports no position, the
    // minimum turns that into the text's length, and the next start lies past the end and stops
    // the loop.
    for (size_t start = 0; start <= held.size();) {
        const size_t end = std::min(held.find(' ', start), held.size());
        widest = std::max(widest, font->measureString(held.substr(start, end - start), 1.0f).x);
        start = end + 1;
    }
    // For a line of 300 and a widest piece of 400 at scale 1, the scale drops to 0.75.
    if (widest * textScale > lineWidth && widest > 0.0f)
        textScale = lineWidth / widest;
    const std::string wrapped = unbreakable(Torvane::LabelFit::wrap(*font, held, textScale, lineWidth), false);
    // A pixel to spare, so that rounding never shrinks the text to fit.
    const float inked = Torvane::LabelFit::measure(*font, wrapped).y * textScale + margins + 1.0f;
    // The paddings are shares of the final height, so the height is solved for: 80 pixels of text
    // with shares of 0.1 and 0.1 need 80 / 0.8 = 100.
    const float height = std::max(size.y, inked / (1.0f - top - bottom));
    const Torvane::Vector2 scale = label.getWorldScale();
    // Width and height are on-screen sizes while the base size is set before scaling, so the world
    // scale is divided out.
    label.setBaseSize(Torvane::Vector2(width / scale.x, height / scale.y));
    label.mPaddingTop = top * height;
    label.mPaddingBottom = bottom * height;
    // The top edge stays where the layout puts it.
    label.setLocalPosition(mLabelLayoutPosition + Torvane::Vector2(0.0f, (height - size.y) * 0.5f));
    label.setText(wrapped);
}

} // namespace Rururuvo
