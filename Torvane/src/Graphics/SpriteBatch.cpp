/*
 * Collects vertices between start and flush and then draws them as triangle strips through
 * fixed-function OpenGL. A draw picks a layer, obtains a DrawAction for its texture on that layer
 * and reserves room under the vertex limit. Immediate modes keep one action per draw and merge
 * neighbours at flush, while optimal modes gather equal textures of a layer as they arrive. flush
 * sends the actions to GL, and _reset recycles them and closes the batch, so every start needs a
 * flush before the next one.
 */
#include "Graphics/SpriteBatch.h"

#include "Graphics/GLHeaders.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cstdio>

namespace Torvane {

namespace {

const char* const kWhere = "Torvane/src/Graphics/SpriteBatch";
const uint32_t kNoTexture = 0xFFFFFFFFu;

// Vertices sit at z = 0, which must lie inside near..far or GL clips them all;
// the level's layers are pushed back to eye depths from -3.0 to -2.39.
const float kNear = -1.0f;
// An orthographic projection looks down negative z, so these bounds keep eye depths from 1 down to
// -4.
const float kFar = 4.0f;

// Replaces the modelview matrix as well, so transforms set earlier are lost, and leaves
// GL_MODELVIEW as the current matrix mode.
void loadOrtho(float left, float right, float bottom, float top)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(left, right, bottom, top, kNear, kFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace

SpriteBatch::SpriteBatch()
    : mBatchMode(BM_NONE), mNextLayer(0), mCurrentLayer(0), mLastLayer(-1), mLastTexture(kNoTexture),
      mLastDrawAction(nullptr), mVertexCount(0), mVertexBoundReported(false)
{
}

// The free and used lists own the actions between them, and an action is in one of the two at a
// time. mDrawActions and mLastDrawAction merely point at them and must not delete.
SpriteBatch::~SpriteBatch()
{
    for (DrawAction* action : mFreeDrawActions)
        delete action;
    for (DrawAction* action : mUsedDrawActions)
        delete action;
}

// In the default mode a draw without an explicit layer gets a layer of its own, so such draws are
// not merged with each other.
void SpriteBatch::start()
{
    start(BM_OPTIMAL_LAYERED);
}

void SpriteBatch::start(BatchMode mode)
{
    if (mBatchMode != BM_NONE) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                       "ERROR: start has been called before calling flush after the last call to start\n");
        // Pushes buffered output out first, so the message is not lost should the assertion end
        // the program.
        std::fflush(stdout);
        TORVANE_ASSERT(kWhere, mBatchMode == BM_NONE);
    }
    mBatchMode = mode;
    mNextLayer = 0;
}

// Relies on the enum order: the four usable modes lie between BM_IMMEDIATE and BM_OPTIMAL, with
// BM_NONE outside. A new mode has to keep to that range.
bool SpriteBatch::_isOpen() const
{
    return mBatchMode >= BM_IMMEDIATE && mBatchMode <= BM_OPTIMAL;
}

// Layered modes hand out 0, 1, 2 and so on. The other modes leave mCurrentLayer at the 0 set by
// the constructor and _reset, so everything shares one layer.
void SpriteBatch::_chooseLayer()
{
    if (!_isOpen()) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ERROR: draw has been called before a call to start\n");
        std::fflush(stdout);
        TORVANE_ASSERT(kWhere, _isOpen());
    }
    if (mBatchMode == BM_IMMEDIATE_LAYERED || mBatchMode == BM_OPTIMAL_LAYERED)
        mCurrentLayer = mNextLayer++;
}

void SpriteBatch::_chooseLayer(int layer)
{
    if (!_isOpen()) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ERROR: draw has been called before a call to start\n");
        std::fflush(stdout);
        TORVANE_ASSERT(kWhere, _isOpen());
    }
    if (mBatchMode == BM_IMMEDIATE_LAYERED || mBatchMode == BM_OPTIMAL_LAYERED) {
        mCurrentLayer = layer;
        // Keeps automatic layers above every explicit one used so far: after layer 5 the next
        // automatic layer is 6, and a later explicit 3 leaves it at 6.
        mNextLayer = std::max(mNextLayer, layer + 1);
    }
}

// Prefers a recycled action, whose cleared vectors keep their capacity and save allocations in
// later frames. textureName may still be the old one, so the caller has to set it.
SpriteBatch::DrawAction* SpriteBatch::_getDrawAction()
{
    DrawAction* action;
    if (!mFreeDrawActions.empty()) {
        action = mFreeDrawActions.front();
        mFreeDrawActions.pop_front();
        action->verts.clear();
        action->blendSections.clear();
    } else {
        action = new DrawAction();
    }
    mUsedDrawActions.push_back(action);
    return action;
}

// Keeps one action per texture on a layer, in order of first use. Drawing textures A, B, A on one
// layer therefore draws both A parts before B; where overlap matters, use separate layers.
SpriteBatch::DrawAction* SpriteBatch::_getDrawActionForTextureOnLayer(int layer, unsigned int texture)
{
    std::vector<DrawAction*>& list = mDrawActions[layer];
    for (DrawAction* action : list) {
        if (action->textureName == texture)
            return action;
    }
    DrawAction* action = _getDrawAction();
    action->textureName = texture;
    list.push_back(action);
    return action;
}

// Needs mCurrentLayer to be set, so _chooseLayer comes first. Immediate modes add a new action for
// each draw to preserve the call order.
SpriteBatch::DrawAction* SpriteBatch::_actionForTexture(unsigned int texture)
{
    if (mBatchMode == BM_IMMEDIATE || mBatchMode == BM_IMMEDIATE_LAYERED) {
        std::vector<DrawAction*>& list = mDrawActions[mCurrentLayer];
        DrawAction* action = _getDrawAction();
        action->textureName = texture;
        list.push_back(action);
        return action;
    }
    // The remembered action is only trusted once set: the initial "no texture"
    // marker equals the name of a texture that never loaded.
    if (mLastDrawAction && texture == mLastTexture && mCurrentLayer == mLastLayer)
        return mLastDrawAction;
    // Remembers the result, so a run of draws with one texture on one layer skips the search.
    mLastLayer = mCurrentLayer;
    mLastTexture = texture;
    mLastDrawAction = _getDrawActionForTextureOnLayer(mCurrentLayer, texture);
    return mLastDrawAction;
}

// Untextured shapes use texture name 0. Optimal modes go past the remembered action here, so a
// coloured quad between two draws of one texture does not displace it.
SpriteBatch::DrawAction* SpriteBatch::_actionForUntextured()
{
    if (mBatchMode == BM_IMMEDIATE || mBatchMode == BM_IMMEDIATE_LAYERED)
        return _actionForTexture(0);
    return _getDrawActionForTextureOnLayer(mCurrentLayer, 0);
}

void SpriteBatch::flush()
{
    if (mBatchMode == BM_IMMEDIATE || mBatchMode == BM_IMMEDIATE_LAYERED) {
        _flushImmediate();
    } else if (mBatchMode == BM_OPTIMAL_LAYERED || mBatchMode == BM_OPTIMAL) {
        _flushOptimal();
    } else {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ERROR: flush has been called before a call to start\n");
        std::fflush(stdout);
        TORVANE_ASSERT(kWhere, _isOpen());
    }
    _reset();
}

// Joins runs of neighbouring actions with the same texture: A A B A is sent as AA, B, A. The
// vertices are appended to the first action of the run, which changes it, so this can run once per
// batch.
void SpriteBatch::_flushImmediate()
{
    for (auto& layer : mDrawActions) {
        std::vector<DrawAction*>& list = layer.second;
        if (list.empty())
            continue;
        DrawAction* current = list.front();
        for (size_t i = 1; i < list.size(); ++i) {
            DrawAction* next = list[i];
            if (next->textureName != current->textureName) {
                _flushToGL(current->textureName, current->verts, current->blendSections);
                current = next;
                continue;
            }
            current->verts.insert(current->verts.end(), next->verts.begin(), next->verts.end());
            for (const BlendSection& section : next->blendSections) {
                // Equal modes that meet at the seam become one section: 6 and 6 vertices turn into
                // a single draw of 12.
                if (!current->blendSections.empty() && current->blendSections.back().mode == section.mode)
                    current->blendSections.back().numVerts += section.numVerts;
                else
                    current->blendSections.push_back(section);
            }
        }
        // The loop sends a run when the texture changes, so the last run is still waiting here.
        _flushToGL(current->textureName, current->verts, current->blendSections);
    }
}

void SpriteBatch::_flushOptimal()
{
    for (auto& layer : mDrawActions) {
        for (DrawAction* action : layer.second) {
            Logger::printf("Torvane", Logger::SEVERITY_VERBOSE, "numVerts in DA: %d blends sections: %d\n",
                           static_cast<int>(action->verts.size()), static_cast<int>(action->blendSections.size()));
            _flushToGL(action->textureName, action->verts, action->blendSections);
        }
    }
}

void SpriteBatch::_flushToGL(unsigned int texture, std::vector<PositionTextureColorVert>& verts,
                             std::vector<BlendSection>& sections)
{
    // Taking the address of verts[0] needs at least one vertex. An action can be empty when its
    // draw was refused for lack of room.
    if (verts.empty())
        return;
    Logger::printf("Torvane", Logger::SEVERITY_VERBOSE, "Drawing with texture name: %d\n", static_cast<int>(texture));
    GraphicsGL::setBlending(true);
    const GraphicsGL::State& state = GraphicsGL::getState();
    // Copied before the loop changes the blend function; non-additive sections and the end of this
    // method put these factors back.
    const unsigned int savedSrc = state.blendSrcFactor;
    const unsigned int savedDst = state.blendDstFactor;

    if (texture != 0) {
        GraphicsGL::setTextureEnabled(true);
        GraphicsGL::bindTexture(texture);
        // The three arrays are interleaved, hence the vertex size as stride. GL reads this memory
        // when drawing, so verts must not grow before the last glDrawArrays.
        glTexCoordPointer(2, GL_FLOAT, sizeof(PositionTextureColorVert), &verts[0].uv);
        GraphicsGL::enableTextureClientState();
    } else {
        GraphicsGL::setTextureEnabled(false);
        GraphicsGL::bindTexture(0);
        GraphicsGL::disableTextureClientState();
    }
    glVertexPointer(2, GL_FLOAT, sizeof(PositionTextureColorVert), &verts[0].position);
    GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PositionTextureColorVert), &verts[0].color);
    GraphicsGL::enableColorClientState();

    // Sections cover the vertices back to back: counts of 12 and 6 draw from 0 and then from 12.
    GLint first = 0;
    for (const BlendSection& section : sections) {
        GraphicsGL::setTextureEnvironmentMode(section.mode);
        if (section.mode == VCBM_ADDITIVE)
            GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else
            GraphicsGL::setAlphaBlending(true, savedSrc, savedDst);
        glDrawArrays(GL_TRIANGLE_STRIP, first, static_cast<GLsizei>(section.numVerts));
        first += static_cast<GLint>(section.numVerts);
    }
    // Later drawing finds modulate mode and the earlier factors again; blending stays on.
    GraphicsGL::setTextureEnvironmentMode(VCBM_MODULATE);
    GraphicsGL::setAlphaBlending(true, savedSrc, savedDst);
}

void SpriteBatch::_reset()
{
    mBatchMode = BM_NONE;
    mNextLayer = 0;
    mCurrentLayer = 0;
    // Moves the list nodes without copying and leaves the used list empty.
    mFreeDrawActions.splice(mFreeDrawActions.begin(), mUsedDrawActions);
    mDrawActions.clear();
    mLastLayer = -1;
    mLastTexture = kNoTexture;
    // The action is about to be reused for another texture, so the remembered pointer must not
    // survive the batch.
    mLastDrawAction = nullptr;
    mVertexCount = 0;
}

// Call before writing vertices. A refusal changes no count, so a smaller draw can still fit
// afterwards.
bool SpriteBatch::_reserveVertices(uint64_t count)
{
    if (!_hasRoom(count))
        return false;
    mVertexCount += static_cast<uint32_t>(count);
    return true;
}

bool SpriteBatch::_hasRoom(uint64_t count)
{
    // Comparing with the remaining room avoids a sum that could overflow, and mVertexCount stays
    // within MAX_VERTICES because just admitted counts are added. With 6 left, a quad of 6 fits
    // and a circle of 10 is refused.
    if (count <= MAX_VERTICES - mVertexCount)
        return true;
    // Once: a damaged text or font would otherwise log every frame.
    if (!mVertexBoundReported) {
        mVertexBoundReported = true;
        Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                       "SpriteBatch: a draw of %llu vertices would pass the batch's %u; refused (told once)\n",
                       static_cast<unsigned long long>(count), MAX_VERTICES);
    }
    return false;
}

// Passing the height as bottom and 0 as top puts the origin in the upper left corner, with y
// growing downwards.
void SpriteBatch::setDefaultProjectionMatrix()
{
    const Vector2& screen = ScreenCoord::sScreenSize;
    loadOrtho(0.0f, screen.x, screen.y, 0.0f);
}

// Here y grows upwards, unlike the default projection. A centre of 100 and a size of 40 show 80 to
// 120.
void SpriteBatch::setCameraProjectionMatrix(Vector2& centre, Vector2& size)
{
    loadOrtho(centre.x - size.x / 2.0f, centre.x + size.x / 2.0f, centre.y - size.y / 2.0f,
              centre.y + size.y / 2.0f);
}

} // namespace Torvane
