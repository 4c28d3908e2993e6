/*
 * Keeps a record of the current OpenGL ES state so that a setter calls GL only when something
 * changes. Each setter compares the wanted value with the record through _needsCall, then updates
 * the record and GL together. Bits in sUnknown mark settings whose record may no longer match GL,
 * which forces the next call through. Texture settings are recorded per unit and apply to the unit
 * chosen with setActiveTexture. Code that changes these settings directly in GL must call
 * resetState afterwards, or later setters may skip calls that are needed.
 */
#include "Graphics/GraphicsGL.h"

#include "Graphics/GLExtensionFunctions.h"
#include "Graphics/GLHeaders.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <string>
#include <vector>

namespace Torvane {

// One bit per setting; a set bit means the record may differ from GL. It can start at 0 because
// getState first brings GL into line with the record.
uint32_t GraphicsGL::sUnknown = 0;

namespace {

// GL applies these calls to whichever texture unit is selected at the time.
void resetUnitInGL()
{
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

const char* errorName(GLenum code)
{
    switch (code) {
    case GL_INVALID_ENUM:
        return "Invalid enum";
    case GL_INVALID_VALUE:
        return "Invalid value";
    case GL_INVALID_OPERATION:
        return "Invalid operation";
    case GL_STACK_OVERFLOW:
        return "Stack overflow";
    case GL_STACK_UNDERFLOW:
        return "Stack underflow";
    case GL_OUT_OF_MEMORY:
        return "Out of memory";
    default:
        return "Unknown";
    }
}

} // namespace

GraphicsGL::State& GraphicsGL::getState()
{
    // Runs once, on first use, so a GL context must be current by then. The record is never freed
    // and lasts as long as the process.
    static State* state = [] {
        // Put GL into the state the fresh record describes.
        glDisable(GL_BLEND);
        // A new GL context starts with ONE and ZERO, so the factors have to be set explicitly to
        // match the record.
        glBlendFunc(GL_ZERO, GL_ZERO);
        resetUnitInGL();
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        glColor4f(1, 1, 1, 1);
        resetUnitInGL();
        return new State();
    }();
    return *state;
}

GraphicsGL::Extensions& GraphicsGL::getExtensions()
{
    static Extensions* extensions = [] {
        Extensions* probed = new Extensions();
        const GLubyte* text = glGetString(GL_EXTENSIONS);
        // Without a current context the string is null, and the result without any detected
        // extension is then kept for the rest of the run. The first call therefore has to wait for
        // the context.
        if (!text)
            return probed;
        // Comparing whole words keeps a longer extension name that merely contains one of these
        // from matching.
        const std::vector<std::string> words =
            StringHelper::split(reinterpret_cast<const char*>(text), ' ');
        for (const std::string& word : words) {
            Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "%s\n", word.c_str());
            if (word == "GL_OES_mapbuffer") {
                probed->hasMappedBuffers = true;
                Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "got mapped buffers.\n");
            } else if (word == "GL_OES_framebuffer_object") {
                probed->hasRenderToTexture = true;
                Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "got RTT support.\n");
            } else if (word == "GL_IMG_texture_compression_pvrtc") {
                probed->hasPVRTC = true;
            }
        }
        return probed;
    }();
    return *extensions;
}

bool GraphicsGL::hasFramebufferObjects()
{
    // The extension being listed is not enough: the entry points must have been loaded too, since
    // bindFramebuffer calls through them.
    return getExtensions().hasRenderToTexture && OES::glGenFramebuffersOES && OES::glDeleteFramebuffersOES &&
           OES::glBindFramebufferOES && OES::glFramebufferTexture2DOES && OES::glCheckFramebufferStatusOES;
}

void GraphicsGL::resetState()
{
    // Recorded values stay as they are, but each setting's next setter call reaches GL even if the
    // value looks the same.
    sUnknown = ~0u;
}

void GraphicsGL::clearTextureBindings()
{
    // Changes the record alone and makes no GL call. It fits only where GL already has unit 0
    // selected and nothing bound; otherwise a later bindTexture(0) would be skipped.
    State& state = getState();
    state.activeTextureUnit = 0;
    state.textureUnits[0].boundTexture = 0;
    state.textureUnits[1].boundTexture = 0;
}

bool GraphicsGL::_needsCall(bool same, uint32_t unknownBit)
{
    // Clears the bit as it answers, so a caller told true must make the GL call. With an equal
    // value and its bit set, the first query gives true and the second false.
    const bool needed = !same || (sUnknown & unknownBit) != 0;
    sUnknown &= ~unknownBit;
    return needed;
}

uint32_t GraphicsGL::_unitBit(uint32_t bit)
{
    // Each unit has four flags of its own, and those of unit 1 sit four bits higher: 0x1 for unit
    // 0 becomes 0x10.
    return bit << (4 * getState().activeTextureUnit);
}

GraphicsGL::State::Texture& GraphicsGL::_unit()
{
    State& state = getState();
    return state.textureUnits[state.activeTextureUnit];
}

void GraphicsGL::setBlending(bool enable)
{
    State& state = getState();
    if (!_needsCall(state.blendEnabled == enable, UNKNOWN_BLEND))
        return;
    state.blendEnabled = enable;
    if (enable)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

void GraphicsGL::setAlphaBlending(bool enable, unsigned int src, unsigned int dst)
{
    setBlending(enable);
    // Turning blending off leaves the factors alone in both GL and the record, so turning it on
    // again with the same factors needs no glBlendFunc.
    if (!enable)
        return;
    State& state = getState();
    if (!_needsCall(state.blendSrcFactor == src && state.blendDstFactor == dst, UNKNOWN_BLEND_FUNC))
        return;
    state.blendSrcFactor = src;
    state.blendDstFactor = dst;
    glBlendFunc(src, dst);
}

void GraphicsGL::setColorLogicOp(bool enable, unsigned int op)
{
    State& state = getState();
    if (_needsCall(state.logicOpEnabled == enable, UNKNOWN_LOGIC_OP)) {
        state.logicOpEnabled = enable;
        // No GL logic operation has the value 0, so the comparison below fails after each switch
        // and the operation is sent again.
        state.logicOp = 0;
        if (enable)
            glEnable(GL_COLOR_LOGIC_OP);
        else
            glDisable(GL_COLOR_LOGIC_OP);
    }
    if (!enable || state.logicOp == op)
        return;
    state.logicOp = op;
    glLogicOp(op);
}

void GraphicsGL::setActiveTexture(int unit)
{
    // The record has room for two units, and the unit number is used as an index into it.
    TORVANE_ASSERT("Torvane/src/Graphics/GraphicsGL", unit == 0 || unit == 1);
    State& state = getState();
    if (!_needsCall(state.activeTextureUnit == unit, UNKNOWN_ACTIVE_TEXTURE))
        return;
    state.activeTextureUnit = unit;
    // GL keeps separate unit selections for textures and for coordinate arrays. Both must move
    // together, or enableTextureClientState would act on a different unit from bindTexture.
    glActiveTexture(GL_TEXTURE0 + unit);
    glClientActiveTexture(GL_TEXTURE0 + unit);
}

void GraphicsGL::setTextureEnabled(bool enable)
{
    State::Texture& unit = _unit();
    if (!_needsCall(unit.textureEnabled == enable, _unitBit(UNKNOWN_TEXTURE_ENABLED)))
        return;
    unit.textureEnabled = enable;
    if (enable)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
}

void GraphicsGL::bindTexture(unsigned int name)
{
    State::Texture& unit = _unit();
    // Deleting a bound texture makes GL fall back to 0 without the record noticing, and GL may
    // hand the name out again. The record must be cleared then, or binding the new texture would
    // be skipped.
    if (!_needsCall(unit.boundTexture == name, _unitBit(UNKNOWN_BOUND_TEXTURE)))
        return;
    unit.boundTexture = name;
    glBindTexture(GL_TEXTURE_2D, name);
}

void GraphicsGL::setTextureEnvironmentMode(VertexColorBlendMode mode)
{
    State::Texture& unit = _unit();
    if (!_needsCall(unit.envMode == mode, _unitBit(UNKNOWN_ENV_MODE)))
        return;
    unit.envMode = mode;
    if (mode == VCBM_ADDITIVE) {
        // Adds the colours but multiplies the alphas: 0.25 and 0.5 give a colour of 0.75, while
        // alphas of 0.5 and 0.5 give 0.25. GL_PREVIOUS is the vertex colour on unit 0 and the
        // result of unit 0 on unit 1.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    } else {
        // Every mode other than additive ends up here. The combine settings may stay behind, as GL
        // ignores them outside GL_COMBINE.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
}

void GraphicsGL::enableVertexClientState()
{
    State& state = getState();
    if (!_needsCall(state.vertexArrayEnabled, UNKNOWN_VERTEX_ARRAY))
        return;
    state.vertexArrayEnabled = true;
    glEnableClientState(GL_VERTEX_ARRAY);
}

void GraphicsGL::disableVertexClientState()
{
    State& state = getState();
    // The flag is negated because the state is already right when the array is off.
    if (!_needsCall(!state.vertexArrayEnabled, UNKNOWN_VERTEX_ARRAY))
        return;
    state.vertexArrayEnabled = false;
    glDisableClientState(GL_VERTEX_ARRAY);
}

void GraphicsGL::enableTextureClientState()
{
    State::Texture& unit = _unit();
    if (!_needsCall(unit.texCoordArrayEnabled, _unitBit(UNKNOWN_TEXCOORD_ARRAY)))
        return;
    unit.texCoordArrayEnabled = true;
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void GraphicsGL::disableTextureClientState()
{
    State::Texture& unit = _unit();
    if (!_needsCall(!unit.texCoordArrayEnabled, _unitBit(UNKNOWN_TEXCOORD_ARRAY)))
        return;
    unit.texCoordArrayEnabled = false;
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void GraphicsGL::enableColorClientState()
{
    State& state = getState();
    if (!_needsCall(state.colorArrayEnabled, UNKNOWN_COLOR_ARRAY))
        return;
    state.colorArrayEnabled = true;
    glEnableClientState(GL_COLOR_ARRAY);
}

void GraphicsGL::disableColorClientState()
{
    State& state = getState();
    if (!_needsCall(!state.colorArrayEnabled, UNKNOWN_COLOR_ARRAY))
        return;
    state.colorArrayEnabled = false;
    glDisableClientState(GL_COLOR_ARRAY);
}

void GraphicsGL::setViewport(int x, int y, int width, int height)
{
    State& state = getState();
    // The four numbers count as one setting, so a change in any of them sends all four.
    const bool same = state.viewport[0] == x && state.viewport[1] == y && state.viewport[2] == width &&
                      state.viewport[3] == height;
    if (!_needsCall(same, UNKNOWN_VIEWPORT))
        return;
    state.viewport[0] = x;
    state.viewport[1] = y;
    state.viewport[2] = width;
    state.viewport[3] = height;
    glViewport(x, y, width, height);
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "viewport %d,%d %d,%d\n", x, y, width, height);
}

void GraphicsGL::bindFramebuffer(int name)
{
    State& state = getState();
    // Support is tested first so that without it neither the record nor the unknown bit changes
    // and no unloaded function is called.
    if (!hasFramebufferObjects() || !_needsCall(state.framebuffer == name, UNKNOWN_FRAMEBUFFER))
        return;
    state.framebuffer = name;
    OES::glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(name));
}

unsigned int GraphicsGL::checkForError()
{
    // glGetError hands back one recorded error and clears it. Several can be waiting, so a caller
    // who wants them all repeats the call until it returns 0.
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR)
        return 0;
    static const char kRule[] =
        "##########################################################################################\n";
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "%s", kRule);
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "OpenGL error: %s [%x]\n", errorName(code), code);
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "%s", kRule);
    return code;
}

} // namespace Torvane
