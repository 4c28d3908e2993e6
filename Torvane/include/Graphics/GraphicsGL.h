#pragma once

#include <cstdint>

namespace Torvane {

// How a vertex colour combines with the texture colour under it. Stored as a
// number by the batch's blend sections; unknown values behave like modulate.
enum VertexColorBlendMode : int32_t {
    VCBM_MODULATE = 0,
    VCBM_ADDITIVE = 1,
};

// The one record of the fixed-function GL state the engine changes. Every
// setter compares with the record first, so per-draw code can ask for what it
// needs without paying for redundant GL calls.
class GraphicsGL {
public:
    struct State {
        struct Texture {
            bool textureEnabled = false;
            bool texCoordArrayEnabled = false;
            uint32_t boundTexture = 0;
            VertexColorBlendMode envMode = VCBM_MODULATE;
        };

        bool vertexArrayEnabled = false;
        bool colorArrayEnabled = false;
        bool blendEnabled = false;
        uint32_t blendSrcFactor = 0;
        uint32_t blendDstFactor = 0;
        int32_t activeTextureUnit = 0;
        Texture textureUnits[2];
        int32_t viewport[4] = {0, 0, 0, 0};
        int32_t framebuffer = 0;
        bool logicOpEnabled = false;
        uint32_t logicOp = 0;
    };

    struct Extensions {
        bool hasMappedBuffers = false;
        bool hasRenderToTexture = false;
        // Mesa has none; PVR textures are refused without it.
        bool hasPVRTC = false;
    };

    static State& getState();
    static Extensions& getExtensions();
    // Frame buffer objects can be used: the context lists the extension and
    // its entry points were found. Everything that binds one asks this first.
    static bool hasFramebufferObjects();

    // After the GL context is lost or replaced the record no longer matches
    // GL: every cached value becomes unknown, so each setter's next call
    // reaches GL whatever it asks for.
    static void resetState();

    // For code that creates or deletes GL textures: records unit 0 as active
    // and texture 0 bound on both units without any GL call, so the next bind
    // reaches GL even when GL hands out a recycled name.
    static void clearTextureBindings();

    static void setBlending(bool enable);
    static void setAlphaBlending(bool enable, unsigned int src, unsigned int dst);
    static void setActiveTexture(int unit);
    static void setTextureEnabled(bool enable);
    static void bindTexture(unsigned int name);
    static void setTextureEnvironmentMode(VertexColorBlendMode mode);
    static void enableVertexClientState();
    static void disableVertexClientState();
    static void enableTextureClientState();
    static void disableTextureClientState();
    static void enableColorClientState();
    static void disableColorClientState();
    static void setViewport(int x, int y, int width, int height);
    // The colour logic operation (an inverting XOR ring, say); `op` counts
    // only while it is on.
    static void setColorLogicOp(bool enable, unsigned int op);
    // Does nothing without frame buffer objects: there is only the default one.
    static void bindFramebuffer(int name);

    // Reads one pending GL error, logs it and returns its code (0 when none).
    static unsigned int checkForError();

private:
    // Bits of values that are not known to match GL (set by resetState).
    enum Unknown : uint32_t {
        UNKNOWN_VERTEX_ARRAY = 1u << 0,
        UNKNOWN_COLOR_ARRAY = 1u << 1,
        UNKNOWN_BLEND = 1u << 2,
        UNKNOWN_BLEND_FUNC = 1u << 3,
        UNKNOWN_ACTIVE_TEXTURE = 1u << 4,
        UNKNOWN_VIEWPORT = 1u << 5,
        UNKNOWN_FRAMEBUFFER = 1u << 6,
        UNKNOWN_LOGIC_OP = 1u << 7,
        // Per texture unit, shifted left by 4 x unit.
        UNKNOWN_TEXTURE_ENABLED = 1u << 8,
        UNKNOWN_TEXCOORD_ARRAY = 1u << 9,
        UNKNOWN_BOUND_TEXTURE = 1u << 10,
        UNKNOWN_ENV_MODE = 1u << 11,
    };

    static uint32_t sUnknown;

    static bool _needsCall(bool same, uint32_t unknownBit);
    static uint32_t _unitBit(uint32_t bit);
    static State::Texture& _unit();
};

} // namespace Torvane
