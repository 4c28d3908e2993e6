/*
 * Animates a buried item by how far it is dug free and collects it once. Changing the exposed
 * state only records it; the update then reports the item, starts a one-second fade and finally
 * asks for removal. Background sprite 0 is the turning halo and sprite 1 the item itself, and both
 * are needed for the animation, though not for collecting. The database decides whether the item
 * wears the ghost look, which also dims its fade.
 */
#include "Interactive/Collectible.h"

#include "Database/DatabaseIterator.h"
#include "Graphics/Sprite.h"
#include "Interactive/ObjectKinds.h"
#include "PlayerData/ProgressValue.h"
#include "Utilities/Random.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

const float kWiggleAngle = 8.0f * InteractiveObject::DEGREES_TO_RADIANS;
// Half brightness and half alpha; the colour channels carry the alpha too.
const uint8_t kGhostGrey = 127;
const Torvane::Color kGone(0, 0, 0, 0);

} // namespace

// 127 * 127 / 255 gives 63 in integers, so the colour is (63, 63, 63, 127).
const Torvane::Color Collectible::GHOST_COLOR(kGhostGrey * kGhostGrey / 255, kGhostGrey * kGhostGrey / 255,
                                              kGhostGrey * kGhostGrey / 255, kGhostGrey);

Collectible::Collectible(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale)
    : InteractiveObject(pos, angle, scale, false, true), mExposedState(ES_HIDDEN), mExposedTime(0.0f),
      mBaseScale(1.0f, 1.0f), mRevealPending(false), mRevealTime(-1.0f), mCollectibleID(-1), mTolvekMode(false),
      mAlphaScale(1.0f), mRevealDone(false), mGhost(false)
{
    mObjectType = OT_COLLECTIBLE;
    // The halo turns by 0.01 to 0.015 per frame: a draw of 10000 adds 0.005. The next draw picks
    // the direction.
    mSpin = 0.01f + static_cast<float>(Torvane::Random::next() % 10001) * 0.0000005f;
    if (Torvane::Random::next() % 2 == 0)
        mSpin = -mSpin;
}

Collectible::~Collectible() { mCallback = Torvane::SharedPtr<Torvane::Callback>(); }

void Collectible::setProperties(const Torvane::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    // The mode has to be read before the ID, because _checkGhost chooses its table by it.
    if (const Torvane::Property* tolvek = properties.getValueForKey("TolvekMode"))
        mTolvekMode = tolvek->asInt() == 1;
    if (const Torvane::Property* id = properties.getValueForKey("CollectibleID")) {
        mCollectibleID = id->asInt();
        _checkGhost();
    }
}

void Collectible::_checkGhost()
{
    // An item found in an earlier game shows as a ghost. The object's own
    // file names an item before the level names its own, so the look follows
    // the item named last, either way.
    Torvane::DatabaseIterator row("Unlocked", mTolvekMode ? "FoodInfo" : "CollectibleInfo", "ID=?", "",
                                  {Torvane::DatabaseValue(mCollectibleID)});
    // An item without a row counts as not found.
    const bool found = row.next() && ProgressValue::read(ProgressValue::PV_FLAG, row, 0) != 0;
    // Leaving when nothing changes also protects mOwnColors: a second pass as a ghost would save
    // the ghost colour as the sprite's own.
    if (found == mGhost)
        return;
    // mOwnColors has room for two colours, so further sprites keep theirs.
    const size_t sprites = std::min<size_t>(mBackgroundSprites.size(), 2);
    for (size_t i = 0; i < sprites; ++i) {
        Torvane::Color& colour = mBackgroundSprites[i].sprite->mColor;
        if (found)
            mOwnColors[i] = colour;
        colour = found ? GHOST_COLOR : mOwnColors[i];
    }
    mAlphaScale = found ? 0.5f : 1.0f;
    mGhost = found;
}

void Collectible::_initFinished()
{
    // The swelling multiplies this stored scale; working from the current scale would make the
    // item grow with each frame.
    if (mBackgroundSprites.size() >= 2)
        mBaseScale = mBackgroundSprites[1].sprite->getLocalScale();
}

void Collectible::setExposed(ExposedState state)
{
    // Repeating a state must not reset mExposedTime, or the wiggle would start over each time.
    if (state == mExposedState)
        return;
    mExposedState = state;
    mExposedTime = 0.0f;
    if (state == ES_EXPOSED)
        mRevealPending = true;
}

Torvane::Vector2 Collectible::getSpriteWorldSize()
{
    if (mBackgroundSprites.size() < 2)
        return Torvane::Vector2(0.0f, 0.0f);
    Torvane::Sprite* sprite = mBackgroundSprites[1].sprite;
    return sprite->getCurrentSize() * sprite->getWorldScale();
}

void Collectible::particleHasCollided(Fluids*, const ParticleDescription&, int, bool& removeParticle)
{
    // Fluid flows through the item.
    removeParticle = false;
}

void Collectible::update(float dt)
{
    InteractiveObject::update(dt);
    mExposedTime += dt;
    const bool sprites = mBackgroundSprites.size() >= 2;

    // mRevealTime is -1 until the item is collected, then counts seconds from 0 to 1. The item
    // sprite vanishes at once and only the halo fades.
    if (mRevealTime >= 0.0f && !mRevealDone) {
        mRevealTime += dt;
        if (sprites)
            mBackgroundSprites[1].sprite->mColor = kGone;
        if (mRevealTime >= 1.0f) {
            mRevealDone = true;
            mRemoveMe = true;
        } else if (sprites) {
            // Half a second in, a normal item gives 127.5, cut to 127. A ghost starts from half of
            // that, 63.75, cut to 63, and its grey becomes 63 * 127 / 255 = 31.
            const float c = std::trunc((255.0f - 255.0f * mRevealTime) * mAlphaScale);
            const uint8_t v = static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, c)));
            // A ghost fades from its grey, not from full colour.
            const uint8_t grey = mGhost ? static_cast<uint8_t>(v * kGhostGrey / 255) : v;
            mBackgroundSprites[0].sprite->mColor = Torvane::Color(grey, grey, grey, v);
        }
    }

    // This runs after the fade step, so the fade first advances in the next update. An item
    // covered again before this point loses its pending reveal and is not collected.
    if (mRevealPending) {
        mRevealPending = false;
        // An item is collected once, also when it is covered and dug free again while it fades.
        if (mExposedState == ES_EXPOSED && mRevealTime < 0.0f) {
            if (mCallback) {
                CollectibleCallbackParameters report{this};
                Torvane::SharedPtr<Torvane::Callback> callback = mCallback;
                callback->invoke(&report);
            }
            // Set even without a callback, so the item still fades and goes. While the handler
            // runs, the value is still negative.
            mRevealTime = 0.0f;
        }
    }

    if (!sprites)
        return;
    Torvane::Sprite* item = mBackgroundSprites[1].sprite;
    if (mRevealTime < 0.0f) {
        if (mExposedState == ES_PARTLY) {
            // mExposedTime restarts with the state, so the wiggle begins upright and swings 8
            // degrees either way.
            item->setLocalAngle(kWiggleAngle * std::sin(8.0f * mExposedTime));
        } else if (mExposedState == ES_EXPOSED) {
            item->setLocalAngle(0.0f);
            item->setLocalPosition(Torvane::Vector2(0.0f, 0.0f));
            // Swells by up to a tenth and rests for the other half of each beat.
            const float s = std::min(1.0f, std::max(0.0f, 0.1f * std::sin(8.0f * mExposedTime)));
            item->setLocalScale(mBaseScale * (1.0f + s));
        } else {
            mBackgroundSprites[0].sprite->setLocalPosition(Torvane::Vector2(0.0f, 0.0f));
            item->setLocalPosition(Torvane::Vector2(0.0f, 0.0f));
        }
    }
    Torvane::Sprite* halo = mBackgroundSprites[0].sprite;
    // The halo keeps turning in every state, also during the fade.
    halo->setLocalAngle(halo->getLocalAngle() + mSpin);
}

void registerCollectibleKind()
{
    ObjectKind kind;
    // The mode is looked up when an object is created, not when the kind is registered, so one
    // registration serves both sorts of game.
    kind.create = [](World& world, const LevelObjectEntry& entry) -> InteractiveObject* {
        // Challenges have no collectibles.
        if (world.mChallengeMode)
            return nullptr;
        auto* item = new Collectible(entry.position, entry.angle, entry.scale);
        item->mCallback = world.handler(&World::_collectibleCollected);
        return item;
    };
    ObjectKinds::registerKind("collectible", kind);
}

} // namespace Rururuvo
