/*
 * Hides pockets in the terrain under one shared picture of it and fades that picture when the
 * caves open. Each cave first widens the shared rectangle in _initFinished; the first update then
 * photographs the whole rectangle, and draw cuts each cave's part out of it. All caves must
 * therefore be initialised before any is updated. A collision just reports CAVE_OPENED: mTriggered
 * is read here but set from outside, and it starts the fade and the sparkles.
 */
#include "Interactive/MysteryCave.h"

#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Interactive/ObjectKinds.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

using Torvane::Logger;
using Torvane::Rect;
using Torvane::Vector2;

const char* const kChannel = "Objects";
const Torvane::Color kPocketColor(47, 43, 136, 255);
const float kPocketSize = 3.2f;
// The picture covers 4 x 4 cells around the cave.
const float kPictureCells = 4.0f;
const float kNear = 0.05f;
const float kFar = 5.0f;
const int kTerrainOnly = 1;

// Gives the smallest power of two not below value: 240 gives 256, 256 stays, and zero or less
// gives 1.
unsigned int nextPowerOfTwo(int value)
{
    unsigned int p = 1;
    // Without the test for value > 0, a value such as -1 would become a huge unsigned number, p
    // would wrap to 0 and the loop would not end.
    while (value > 0 && p < static_cast<unsigned int>(value))
        p <<= 1;
    return p;
}

} // namespace

Torvane::SharedPtr<Torvane::RenderTexture2D> MysteryCave::sRockTex;
Rect MysteryCave::sRockTexCoords;
Rect MysteryCave::sRockTexUVs;
bool MysteryCave::sRockTexInit = false;
int MysteryCave::sInstances = 0;

MysteryCave::MysteryCave(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale)
    : InteractiveObject(pos, angle, scale, true, false), mTriggered(false), mAnnounced(false), mRevealProgress(0.0f),
      mPuffsLeft(PUFF_COUNT), mSpawnTimer(0.0f), mParticleSpawner(false), mMaterialType(0)
{
    mObjectType = OT_MYSTERYCAVE;
    ++sInstances;
}

MysteryCave::~MysteryCave()
{
    // One cave of several going must not make the others photograph the
    // terrain again, now with the pockets carved.
    if (--sInstances <= 0) {
        sInstances = 0;
        resetSnapshot();
    }
    mStateCallback = Torvane::SharedPtr<Torvane::Callback>();
}

// The zero-sized rectangle tells _initFinished that the next cave is the first, and the cleared
// flag lets update take a new picture.
void MysteryCave::resetSnapshot()
{
    sRockTex = Torvane::SharedPtr<Torvane::RenderTexture2D>();
    sRockTexCoords = Rect();
    sRockTexUVs = Rect();
    sRockTexInit = false;
}

// Absent keys keep the values from before, and a ParticleSpawner value other than 1 counts as off.
void MysteryCave::setProperties(const Torvane::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Torvane::Property* material = properties.getValueForKey("MaterialType"))
        mMaterialType = material->asInt();
    if (const Torvane::Property* spawner = properties.getValueForKey("ParticleSpawner"))
        mParticleSpawner = spawner->asInt() == 1;
}

bool MysteryCave::_inEditor() const { return mWorld && mWorld->mEditorMode; }

float MysteryCave::_cellSize()
{
    return mWorld && mWorld->mGrid ? mWorld->mGrid->absCellSize.x : std::fabs(getWorldScale().x);
}

// Widens the shared rectangle by two cells on each side of this cave. Spawners stay out of it,
// since they show no picture.
void MysteryCave::_initFinished()
{
    if (mParticleSpawner || !mWorld || !mWorld->mGrid)
        return;
    const Vector2 c = mWorld->mGrid->absCellSize;
    const Vector2 p = getWorldPosition();
    const Vector2 low = p - c * 2.0f;
    const Vector2 high = p + c * 2.0f;
    if (sRockTexCoords.size.x == 0.0f && sRockTexCoords.size.y == 0.0f) {
        sRockTexCoords = Rect(low, c * kPictureCells);
    } else {
        // With cells of 10, a cave at (100, 100) gives 80 to 120 both ways; a second one at (150,
        // 100) stretches x to 80 to 170 and leaves y alone.
        const Vector2 from(std::min(low.x, sRockTexCoords.position.x), std::min(low.y, sRockTexCoords.position.y));
        const Vector2 to(std::max(high.x, sRockTexCoords.position.x + sRockTexCoords.size.x),
                         std::max(high.y, sRockTexCoords.position.y + sRockTexCoords.size.y));
        sRockTexCoords = Rect(from, to - from);
    }
    // Onto the nearest grid corner.
    const Vector2 half = mWorld->mGrid->cellSize * 0.5f;
    setLocalPosition(mWorld->mGrid->getCellPos(mWorld->mGrid->getCellForPos(p + half)) - half);
}

void MysteryCave::update(float dt)
{
    InteractiveObject::update(dt);
    if (mParticleSpawner) {
        if (mTriggered)
            return;
        // The remainder carries over, so the average rate holds: a step of 0.2 sends one report
        // and keeps 0.05. One update sends at most one.
        mSpawnTimer += dt;
        if (mSpawnTimer >= SPAWN_INTERVAL) {
            mSpawnTimer -= SPAWN_INTERVAL;
            _report(CAVE_STREAM, this, getLocalAngle());
        }
        return;
    }
    // Must come before CAVE_STAMP is reported, or the picture would show the pockets already
    // carved.
    if (!sRockTexInit)
        _takeSnapshot();
    // Waits for the callback, because _report drops the state silently without one and mAnnounced
    // would then block a second try.
    if (mStateCallback && !mAnnounced) {
        mAnnounced = true;
        _report(CAVE_STAMP, this, 0.0f);
    }
    if (mTriggered) {
        mRevealProgress = std::min(mRevealProgress + dt, REVEAL_TIME);
        // Spreads the puffs over the reveal, at most one per update. The first goes at the first
        // step above zero, as 8 > 8 - 8 * progress; at full progress the limit is 0, so those left
        // over follow one per update.
        if (static_cast<float>(mPuffsLeft) > PUFF_COUNT - PUFF_COUNT * mRevealProgress) {
            --mPuffsLeft;
            _report(CAVE_SPARKLE, nullptr, 0.0f);
        }
    }
}

void MysteryCave::_takeSnapshot()
{
    // Set before the early returns, so a failed attempt isn't repeated each frame; draw then finds
    // no texture and shows nothing.
    sRockTexInit = true;
    if (!mWorld || !Torvane::GraphicsGL::hasFramebufferObjects()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "%s: no frame buffer objects; mystery caves show no picture of the terrain\n",
                       mFileName.c_str());
        return;
    }
    const Torvane::AABB& bounds = mWorld->mWorldBounds;
    const float worldWidth = bounds.Max.x - bounds.Min.x;
    const float worldHeight = bounds.Max.y - bounds.Min.y;
    const float scale = Torvane::PlatformManager::getInstancePtr()->mContentScale;
    const Vector2 screen = Torvane::ScreenCoord::sScreenSize;
    if (worldWidth <= 0.0f || worldHeight <= 0.0f)
        return;
    // The picture gets as many pixels as its share of the world has on the screen: 90 of 360 world
    // units, on a screen 480 wide at scale 2, give 240.
    const int w = static_cast<int>(sRockTexCoords.size.x / worldWidth *
                                   std::trunc(scale * std::trunc(screen.x)));
    const int h = static_cast<int>(sRockTexCoords.size.y / worldHeight *
                                   std::trunc(scale * std::trunc(screen.y)));
    const unsigned int pw = nextPowerOfTwo(w);
    const unsigned int ph = nextPowerOfTwo(h);
    if (w <= 0 || h <= 0)
        return;
    // The picture fills just the w by h corner of the larger texture. For 240 pixels in 256 the
    // usable part ends at 0.9375.
    sRockTexUVs = Rect(0.0f, 0.0f, static_cast<float>(w) / static_cast<float>(pw),
                       static_cast<float>(h) / static_cast<float>(ph));
    sRockTex = Torvane::SharedPtr<Torvane::RenderTexture2D>(
        new Torvane::RenderTexture2D(pw, ph, Torvane::RenderTexture2D::BF_RGBA8888));
    if (!sRockTex->isValid()) {
        sRockTex = Torvane::SharedPtr<Torvane::RenderTexture2D>();
        return;
    }
    sRockTex->bind();
    // The viewport keeps the drawing inside that corner, while glClear ignores it and empties the
    // whole texture.
    Torvane::GraphicsGL::setViewport(0, 0, w, h);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Torvane::SpriteBatch batch;
    batch.start();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const Vector2 from = sRockTexCoords.position;
    const Vector2 to = sRockTexCoords.position + sRockTexCoords.size;
    // Maps the shared rectangle exactly onto the viewport, which the arithmetic in draw relies on.
    glOrthof(from.x, to.x, from.y, to.y, kNear, kFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Vector2 centre = from + sRockTexCoords.size * 0.5f;
    Vector2 size = sRockTexCoords.size;
    mWorld->draw(&batch, centre, size, kTerrainOnly);
    // Sprites still queued must be drawn while the texture is bound.
    batch.flush();
    sRockTex->unbind();
}

void MysteryCave::_report(int state, MysteryCave* cave, float angle)
{
    if (!mStateCallback)
        return;
    MysteryCaveCallbackParameters report{state, getWorldPosition(), cave, angle};
    // The local copy keeps the callback alive if the handler replaces mStateCallback. The report
    // is on the stack and ends with this call.
    Torvane::SharedPtr<Torvane::Callback> callback = mStateCallback;
    callback->invoke(&report);
}

// The particle stays in the world, and each contact reports again until mTriggered is set.
void MysteryCave::particleHasCollided(Fluids*, const ParticleDescription&, int, bool& removeParticle)
{
    removeParticle = false;
    if (!mTriggered)
        _report(CAVE_OPENED, nullptr, 0.0f);
}

void MysteryCave::drawBackground(Torvane::SpriteBatch* batch, bool, float)
{
    if (mParticleSpawner)
        return;
    if (!_inEditor())
        batch->drawQuadColored(RururuvoConstants::WORLD_LAYER_BG, getLocalPosition(), 0.0f,
                               Vector2(kPocketSize, kPocketSize), kPocketColor);
    batch->flush();
    batch->start();
}

void MysteryCave::draw(Torvane::SpriteBatch* batch, bool, float)
{
    if (_inEditor()) {
        Torvane::Color color(170, 160, 219, 255);
        if (mParticleSpawner)
            color = Torvane::Color(192, 192, 0, 255);
        else if (mMaterialType == -1)
            color = Torvane::Color(192, 192, 192, 255);
        else if (mMaterialType == RururuvoConstants::MT_DIRT)
            color = Torvane::Color(229, 141, 78, 255);
        debugDrawShapes(batch, color, 0.25f);
        return;
    }
    // Also guards the divisions by the rectangle's size below.
    if (mParticleSpawner || !sRockTexInit || !sRockTex || sRockTexCoords.size.x <= 0.0f ||
        sRockTexCoords.size.y <= 0.0f)
        return;
    const float c = _cellSize();
    const Vector2 p = getWorldPosition();
    const Vector2 span(c * kPictureCells, c * kPictureCells);
    const Vector2 corner = p - Vector2(c, c) * 2.0f - sRockTexCoords.position;
    // Turns the cave's place in the shared rectangle into texture coordinates. With the rectangle
    // from 80 to 170, cells of 10 and a cave at 150, the corner lies 50 of 90 along, which is 0.52
    // when the usable part is 0.9375 wide.
    const Vector2 uvOrigin =
        sRockTexUVs.position + sRockTexUVs.size * Vector2(corner.x / sRockTexCoords.size.x,
                                                          corner.y / sRockTexCoords.size.y);
    const Vector2 uvSize = sRockTexUVs.size * Vector2(span.x / sRockTexCoords.size.x, span.y / sRockTexCoords.size.y);
    // Progress 0 gives 255, 0.5 gives 127 and 1 gives 0. REVEAL_TIME caps the progress at 1, so
    // the value can't drop below zero.
    const uint8_t a = static_cast<uint8_t>(std::trunc(255.0f - 255.0f * mRevealProgress));
    batch->drawQuad(Torvane::static_pointer_cast<Torvane::Texture>(sRockTex), p, 0.0f, span, Rect(uvOrigin, uvSize),
                    Torvane::Color(a, a, a, a), Torvane::VCBM_MODULATE);
}

void registerMysteryCaveKind()
{
    ObjectKind kind;
    kind.create = [](World& world, const LevelObjectEntry& entry) -> InteractiveObject* {
        auto* cave = new MysteryCave(entry.position, entry.angle, entry.scale);
        // Attached after construction, which is why update checks for the callback before it
        // announces the cave.
        cave->mStateCallback = world.handler(&World::_mysteryCaveStateChangeCallback);
        return cave;
    };
    ObjectKinds::registerKind("mysterycave", kind);
}

} // namespace Rururuvo
