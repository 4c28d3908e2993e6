#pragma once

// The fluids' pictures live in the process-wide fluid descriptions; screens
// that load them (the main menu's boot, the settings' quality switch) leave
// them there, made by a texture manager the test then resets. A test holding
// one of these gives the next test the pictures it found.

#include "Game/RururuvoConstants.h"

#include <array>

namespace TestSupport {

class KeptFluidTextures {
public:
    KeptFluidTextures()
    {
        for (int kind = 0; kind < RururuvoConstants::NUM_FLUID_TYPES; ++kind) {
            const RururuvoConstants::FluidDescription& d = RururuvoConstants::FluidDescriptions[kind];
            mSaved[static_cast<size_t>(kind)] = {d.colorTexture, d.overlayTexture, d.alphaTexture};
        }
    }
    ~KeptFluidTextures()
    {
        for (int kind = 0; kind < RururuvoConstants::NUM_FLUID_TYPES; ++kind) {
            RururuvoConstants::FluidDescription& d = RururuvoConstants::FluidDescriptions[kind];
            const Pictures& saved = mSaved[static_cast<size_t>(kind)];
            d.colorTexture = saved.color;
            d.overlayTexture = saved.overlay;
            d.alphaTexture = saved.alpha;
        }
    }
    KeptFluidTextures(const KeptFluidTextures&) = delete;
    KeptFluidTextures& operator=(const KeptFluidTextures&) = delete;

private:
    struct Pictures {
        Torvane::SharedPtr<Torvane::Texture> color, overlay, alpha;
    };
    std::array<Pictures, RururuvoConstants::NUM_FLUID_TYPES> mSaved;
};

} // namespace TestSupport
