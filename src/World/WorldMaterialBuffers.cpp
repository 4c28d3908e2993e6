/*
 * Allocates the GL vertex buffers for the terrain's materials, a fixed set for each block, and
 * then marks the terrain layer as out of date.
 */
#include "World/World.h"

#include "Graphics/GLHeaders.h"

namespace Rururuvo {

namespace {

constexpr GLsizeiptr kFillBytes =
    static_cast<GLsizeiptr>(RururuvoConstants::MATERIAL_FILL_MAX_VERTS) * sizeof(Torvane::PositionTextureVert);
constexpr GLsizeiptr kEdgeBytes =
    static_cast<GLsizeiptr>(RururuvoConstants::MATERIAL_EDGE_MAX_VERTS) * sizeof(Torvane::PositionColorVert);

// Reserves storage without filling it and pairs the name with a zero. The new buffer stays bound,
// so the caller has to unbind it.
World::VBOData newBuffer(GLsizeiptr bytes)
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
    return World::VBOData{name, 0};
}

} // namespace

void World::_initializeMaterialVBOs()
{
    if (!mFillBuffers || !mEdgeBuffers)
        return;
    // The count comes from the fill grid alone, so the edge grid must have at least as many
    // blocks.
    const int blocks = mFillBuffers->width * mFillBuffers->height;
    for (int i = 0; i < blocks; ++i) {
        std::map<int, VBOData>& fill = mFillBuffers->data[i];
        std::map<int, VBOData>& edge = mEdgeBuffers->data[i];
        fill[RururuvoConstants::MT_DIRT] = newBuffer(kFillBytes);
        edge[RururuvoConstants::MT_DIRT] = newBuffer(kEdgeBytes);
        fill[RururuvoConstants::MT_ROCK] = newBuffer(kFillBytes);
        edge[RururuvoConstants::MT_ROCK] = newBuffer(kEdgeBytes);
        // Highlight and shadow get only a fill buffer; no edge buffer is made for them.
        fill[RururuvoConstants::MT_ROCK_HIGHLIGHT] = newBuffer(kFillBytes);
        fill[RururuvoConstants::MT_ROCK_SHADOW] = newBuffer(kFillBytes);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    mTerrainLayer.invalidateAll();
}

} // namespace Rururuvo
