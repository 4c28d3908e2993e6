#pragma once

#include "Containers/SharedPtr.h"
#include "Game/RururuvoConstants.h"
#include "Interactive/InteractiveObject.h"

#include <array>
#include <utility>
#include <vector>

namespace Torvane {
class Texture;
}

namespace Rururuvo {

// Decides what the spouts linked to it pour: a list of fluid kinds with a
// current entry. A dynamic converter has a lever; a tap rolls its icon drum
// on to the next entry.
class FluidConverter : public InteractiveObject {
public:
    enum ConverterType { CT_STATIC = 0, CT_DYNAMIC = 1 };
    enum HandleState { HS_IDLE = 0, HS_PULL = 1, HS_WINDUP = 2, HS_ROLL = 3, HS_SETTLE = 4 };
    typedef std::pair<RururuvoConstants::FluidType, float> FluidEntry;

    static constexpr int kIconCount = 6;
    static const char* const kIconPaths[kIconCount];

    FluidConverter(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale);
    ~FluidConverter() override;

    void setProperties(const Torvane::PropertyList& properties) override;
    void update(float dt) override;
    void draw(Torvane::SpriteBatch* batch, bool debug, float lineWidth) override;
    void handleTouchDown(const Torvane::Vector2& pos) override;

    // The entry the linked spouts pour; water of dryness 0 for an empty list.
    FluidEntry currentEntry() const;
    static int _fluidTypeAndDrynessToTexturePtr(int kind, float dryness);

    int mConverterType;
    std::vector<FluidEntry> mFluidTypes;
    int mFluidIndex;
    std::array<Torvane::SharedPtr<Torvane::Texture>, kIconCount> mIconTextures;
    int mMaskSpriteIndex;
    int mOutlineSpriteIndex;
    int mHandleState;
    int mHandleSpriteIndex;
    Torvane::Vector2 mHandleOffset;
    float mHandleAngle;
    float mDrumPosition;
    Torvane::Vector2 mDrumScale;
    float mDrumTimer;

protected:
    void _initFinished() override;

private:
    Torvane::Sprite* _spriteAt(int index) const;
    void _updateDrum(float dt);
};

// Enters "fluidconverter" in the object kinds.
void registerFluidConverterKind();

} // namespace Rururuvo
