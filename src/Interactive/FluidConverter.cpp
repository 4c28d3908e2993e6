/*
 * Holds a list of fluids with one current entry and, in the dynamic kind, a handle that moves on
 * to the next. A touch starts a fixed cycle of pull, wind-up, roll and settle, which _updateDrum
 * steps from update. mDrumPosition runs from the current index to the next, and draw turns its
 * distance from mFluidIndex into a sliding icon. mFluidIndex itself changes only when the drum has
 * settled, so currentEntry reports the old fluid until then.
 */
#include "Interactive/FluidConverter.h"

#include "Effects/DrawingEffects.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/ObjectPropertyReaders.h"
#include "Sound/SoundManager.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

using namespace PropertyReaders;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kPullSoundGroup = 170;
constexpr int kWindUpSoundGroup = 171;
constexpr float kWindUpTime = 0.3f;
constexpr float kRollTime = 0.4f;
constexpr float kSettleTime = 0.15f;

// Type and dryness are both read from the same text, so one name can tell wet mud from dry.
FluidConverter::FluidEntry entryFor(const std::string& text)
{
    return FluidConverter::FluidEntry(RururuvoConstants::stringToFluidType(text),
                                      RururuvoConstants::stringToDryness(text));
}

} // namespace

// The order is fixed by _fluidTypeAndDrynessToTexturePtr, which returns positions in this table.
const char* const FluidConverter::kIconPaths[kIconCount] = {
    "/Textures/Convert_Icon_Standalone_Steam.png",  "/Textures/Convert_Icon_Standalone_Water.png",
    "/Textures/Convert_Icon_Standalone_MudWet.png", "/Textures/Convert_Icon_Standalone_MudDry.png",
    "/Textures/Convert_Icon_Standalone_Poison.png", "/Textures/Convert_Icon_Standalone_Ooze.png"};

FluidConverter::FluidConverter(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale)
    : InteractiveObject(pos, angle, scale, false, false), mConverterType(CT_STATIC), mFluidIndex(0),
      mMaskSpriteIndex(0), mOutlineSpriteIndex(0), mHandleState(HS_IDLE), mHandleSpriteIndex(0), mHandleAngle(0.0f),
      mDrumPosition(0.0f), mDrumScale(1.0f, 1.0f), mDrumTimer(0.0f)
{
    mObjectType = OT_FLUIDCONVERTER;
    for (int i = 0; i < kIconCount; ++i)
        mIconTextures[i] = Torvane::TextureManager::getManager()->getTexture(
            kIconPaths[i], Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST,
            false);
}

FluidConverter::~FluidConverter() = default;

// Mud takes two icons, 2 when its dryness is exactly 0 and 3 otherwise, so kinds after it sit one
// place higher: kind 4 gives icon 5. Negative kinds fall back to the first icon and large ones to
// the last.
int FluidConverter::_fluidTypeAndDrynessToTexturePtr(int kind, float dryness)
{
    if (kind <= RururuvoConstants::FT_WATER)
        return std::max(0, kind);
    if (kind == RururuvoConstants::FT_MUD)
        return dryness == 0.0f ? 2 : 3;
    return std::min(kIconCount - 1, kind + 1);
}

FluidConverter::FluidEntry FluidConverter::currentEntry() const
{
    if (mFluidTypes.empty())
        return FluidEntry(RururuvoConstants::FT_WATER, 0.0f);
    return mFluidTypes[static_cast<size_t>(mFluidIndex) % mFluidTypes.size()];
}

void FluidConverter::setProperties(const Torvane::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    std::string text;
    if (readString(properties, "ConverterType", text)) {
        // The cast to unsigned char is needed because tolower is undefined for negative values.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (text == "static") {
            mConverterType = CT_STATIC;
        } else if (text == "dynamic") {
            mConverterType = CT_DYNAMIC;
            mInteractive = true;
        }
    }
    if (readString(properties, "FluidType", text))
        mFluidTypes.assign(1, entryFor(text));
    // A numbered list replaces the single FluidType read above, and reading stops at the first
    // gap.
    if (properties.keyExists("FluidType0")) {
        mFluidTypes.clear();
        int i = 0;
        for (; readString(properties, "FluidType" + std::to_string(i), text); ++i) {
            mFluidTypes.push_back(entryFor(text));
            // If the merged properties held FluidType0 to 2 and this set has only 0 and 1, those
            // two are overwritten here and the loop below removes FluidType2.
            mProperties.setValueForKey("FluidType" + std::to_string(i), Torvane::Property(text));
        }
        // The merged list keeps exactly the numbered keys just read.
        for (;; ++i) {
            const std::string key = "FluidType" + std::to_string(i);
            if (!mProperties.keyExists(key))
                break;
            mProperties.removeValueForKey(key);
        }
    }
    readInt(properties, "HandleSpriteIndex", mHandleSpriteIndex);
    readInt(properties, "MaskSpriteIndex", mMaskSpriteIndex);
    readInt(properties, "OutlineSpriteIndex", mOutlineSpriteIndex);
    // Reset first, since the new list may be shorter than the old index. The start entry must
    // match in type and dryness; the first match wins, and without one the index stays 0.
    mFluidIndex = 0;
    if (readString(properties, "StartingFluidType", text)) {
        const FluidEntry wanted = entryFor(text);
        for (size_t i = 0; i < mFluidTypes.size(); ++i) {
            if (mFluidTypes[i] == wanted) {
                mFluidIndex = static_cast<int>(i);
                break;
            }
        }
    }
    if (mFluidTypes.empty())
        mFluidTypes.assign(1, FluidEntry(RururuvoConstants::FT_WATER, 0.0f));
    // A drum at rest stands exactly on its index; draw relies on that to centre the icon.
    mDrumPosition = static_cast<float>(mFluidIndex);
}

Torvane::Sprite* FluidConverter::_spriteAt(int index) const
{
    return index >= 0 && index < static_cast<int>(mSprites.size()) ? mSprites[index].sprite : nullptr;
}

void FluidConverter::_initFinished()
{
    // Taken before update first turns the handle; read later, it would already contain a rotation.
    if (Torvane::Sprite* handle = _spriteAt(mHandleSpriteIndex))
        mHandleOffset = handle->getLocalPosition();
    mHandleAngle = 0.0f;
}

void FluidConverter::handleTouchDown(const Torvane::Vector2&)
{
    // Touches during a running cycle are ignored, so one cycle always advances by one entry.
    if (mConverterType != CT_DYNAMIC || mHandleState != HS_IDLE)
        return;
    mHandleState = HS_PULL;
    Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kPullSoundGroup, 1.0f, 1.0f);
}

void FluidConverter::update(float dt)
{
    InteractiveObject::update(dt);
    _updateDrum(dt);
    // A long frame can carry the pull past its end or the return past 0; the clamp holds the
    // handle between a quarter turn and rest.
    mHandleAngle = std::min(0.0f, std::max(-kPi * 0.5f, mHandleAngle));
    if (Torvane::Sprite* handle = _spriteAt(mHandleSpriteIndex)) {
        const float c = std::cos(mHandleAngle);
        const float s = std::sin(mHandleAngle);
        // Turns the stored rest offset about the object's origin rather than the sprite's last
        // position, so rounding does not build up over frames.
        handle->setLocalPosition(
            Torvane::Vector2(mHandleOffset.x * c - mHandleOffset.y * s, mHandleOffset.x * s + mHandleOffset.y * c));
        handle->setLocalAngle(mHandleAngle);
    }
}

// Steps the cycle by at most one phase per call. The wind-up and roll hand their surplus time to
// the next phase, and each phase begins at the position and scale where the previous one ended, so
// changes to the curve constants must keep those ends equal.
void FluidConverter::_updateDrum(float dt)
{
    const float index = static_cast<float>(mFluidIndex);
    switch (mHandleState) {
    case HS_PULL:
        mHandleAngle -= dt * kPi * 5.0f / 6.0f;
        // At 150 degrees per second the 75 degree pull lasts half a second. The early return keeps
        // the spring-back at the end of the method from working against it.
        if (mHandleAngle > -kPi * 5.0f / 12.0f)
            return;
        mHandleState = HS_WINDUP;
        Torvane::SoundManager::getInstancePtr()->playSoundFromGroup(kWindUpSoundGroup, 1.0f, 1.0f);
        break;
    case HS_WINDUP: {
        mDrumTimer += dt;
        // s rises from -1 to 1 over 0.3 seconds, easing the drum back by 0.075 and its scale from
        // (1, 1) to (1.2, 0.83).
        const float s = std::sin(mDrumTimer * kPi * 10.0f / 3.0f - kPi * 0.5f);
        mDrumPosition = index - 0.0375f - 0.0375f * s;
        mDrumScale = Torvane::Vector2(1.1f + 0.1f * s, 0.915f - 0.085f * s);
        if (mDrumTimer >= kWindUpTime) {
            mDrumTimer -= kWindUpTime;
            mHandleState = HS_ROLL;
        }
        break;
    }
    case HS_ROLL: {
        mDrumTimer += dt;
        const float a = mDrumTimer * kPi * 2.5f;
        // Runs from index - 0.075 to index + 1.1, overshooting the next entry by a tenth.
        mDrumPosition = index + 0.5125f + 0.5875f * std::sin(a - kPi * 0.5f);
        // The first half stretches the icon to (0.29, 3.5) and the second squashes it to (1.25,
        // 0.8); both formulas give the same scale at the midpoint.
        if (2.5f * mDrumTimer <= 0.5f) {
            const float k = 1.0f - std::cos(a);
            mDrumScale = Torvane::Vector2(1.2f - 0.91f * k, 0.83f + 2.67f * k);
        } else {
            const float s = std::sin(a - kPi * 0.5f);
            mDrumScale = Torvane::Vector2(0.29f + 0.96f * s, 3.5f - 2.7f * s);
        }
        if (mDrumTimer >= kRollTime) {
            mDrumTimer -= kRollTime;
            mHandleState = HS_SETTLE;
        }
        break;
    }
    case HS_SETTLE: {
        mDrumTimer += dt;
        const float s = std::sin(mDrumTimer * kPi * 20.0f / 3.0f - kPi * 0.5f);
        // Eases the overshoot from 1.1 back to 1.0 while the scale returns to (1, 1).
        mDrumPosition = index + 1.05f - 0.05f * s;
        mDrumScale = Torvane::Vector2(1.125f - 0.125f * s, 0.9f + 0.1f * s);
        if (mDrumTimer >= kSettleTime) {
            mDrumTimer = 0.0f;
            mDrumScale = Torvane::Vector2(1.0f, 1.0f);
            mHandleState = HS_IDLE;
            // Moving the index and the drum together leaves no visible jump, even from the last
            // entry to 0, because draw uses only their difference. The max avoids a modulo by zero
            // on an empty list.
            mFluidIndex = (mFluidIndex + 1) % static_cast<int>(std::max<size_t>(1, mFluidTypes.size()));
            mDrumPosition = static_cast<float>(mFluidIndex);
        }
        break;
    }
    default:
        break;
    }
    // The handle swings back at 300 degrees per second while the drum moves, taking about a
    // quarter of a second.
    if (mHandleAngle < 0.0f)
        mHandleAngle += dt * kPi * 5.0f / 3.0f;
}

void FluidConverter::draw(Torvane::SpriteBatch* batch, bool debug, float lineWidth)
{
    if (mConverterType != CT_DYNAMIC) {
        InteractiveObject::draw(batch, false, 0.2f);
        return;
    }
    if (Torvane::Sprite* handle = _spriteAt(mHandleSpriteIndex))
        handle->draw(batch);
    // The handle is sent off before the batch restarts in another mode, so it lies beneath the
    // icon and outline.
    batch->flush();
    batch->start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);

    const float d = mDrumPosition - static_cast<float>(mFluidIndex);
    const size_t count = std::max<size_t>(1, mFluidTypes.size());
    FluidEntry shown = currentEntry();
    float e = d;
    // Past halfway the next entry is shown, arriving from the other side: d = 0.6 becomes e =
    // -0.4.
    if (d >= 0.5f) {
        shown = mFluidTypes.empty() ? shown : mFluidTypes[(static_cast<size_t>(mFluidIndex) + 1) % count];
        e = d - 1.0f;
    }
    if (Torvane::Sprite* mask = _spriteAt(mMaskSpriteIndex)) {
        // The window is the part of the icon seen through the mask, so dividing by the scale
        // enlarges the icon. At rest it starts at 0.046875 and spans 0.90625. Around d = 0.5 its
        // centre jumps from about -0.41 to 1.41, both off the icon, which hides the swap.
        const Torvane::Rect window(0.5f - 0.453125f / mDrumScale.x, 0.5f - 1.8125f * e - 0.453125f / mDrumScale.y,
                                   0.90625f / mDrumScale.x, 0.90625f / mDrumScale.y);
        drawMasked(mask, mIconTextures[_fluidTypeAndDrynessToTexturePtr(shown.first, shown.second)], window,
                   Torvane::Color::White);
    }
    if (Torvane::Sprite* outline = _spriteAt(mOutlineSpriteIndex))
        outline->draw(batch);
    if (debug)
        debugDrawShapes(batch, Torvane::Color(255, 0, 0, 255), lineWidth);
}

void registerFluidConverterKind()
{
    ObjectKind kind;
    kind.create = [](World&, const LevelObjectEntry& entry) -> InteractiveObject* {
        return new FluidConverter(entry.position, entry.angle, entry.scale);
    };
    kind.producibleFluids = [](const InteractiveObject* object) {
        const auto* converter = static_cast<const FluidConverter*>(object);
        // Starting from the current entry means the result is never empty, even with no list; its
        // type may therefore appear twice.
        std::vector<int> kinds{converter->currentEntry().first};
        for (const FluidConverter::FluidEntry& entry : converter->mFluidTypes)
            kinds.push_back(entry.first);
        return kinds;
    };
    ObjectKinds::registerKind("fluidconverter", kind);
}

} // namespace Rururuvo
