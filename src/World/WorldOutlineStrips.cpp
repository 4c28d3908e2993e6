/*
 * Follows the edges of one material through the grid and turns each into smoothed geometry: filler
 * triangles at inner corners, segments offered to collision, and an outline ribbon. A scan over a
 * cell range starts a walk at each edge cell not yet visited, and the walk collects nodes in both
 * directions, classifies corners, then emits positions. The visited grid, node lists and position
 * buffer are members reused from strip to strip, so strips must be processed one at a time.
 * Vertices are appended to the caller's vectors, so several strips can share a batch.
 */
#include "World/World.h"
#include "World/GridSteps.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

using Torvane::Vector2;

namespace {

// Pass 0 keeps the open side on its left and so turns left where the edge
// bends away; pass 1 walks the other way round.
int turn(int direction, int pass)
{
    // Entries stand at 1, 2, 4 and 8 only, so a direction must be one of these single-bit codes;
    // the other indices up to 8 give 0.
    static const int kLeft[9] = {0, World::DIR_LEFT, World::DIR_UP, 0, World::DIR_RIGHT, 0, 0, 0, World::DIR_DOWN};
    static const int kRight[9] = {0, World::DIR_RIGHT, World::DIR_DOWN, 0, World::DIR_LEFT, 0, 0, 0, World::DIR_UP};
    return pass == 0 ? kLeft[direction] : kRight[direction];
}

// A vector too short to normalise comes back unchanged, so coinciding points never cause a
// division by zero.
Vector2 unitOrSelf(const Vector2& v)
{
    const float length = v.length();
    return length < 1e-8f ? v : v / length;
}

// Quarter turn that keeps the length: (1, 0) becomes (0, 1).
Vector2 perp(const Vector2& v)
{
    return Vector2(-v.y, v.x);
}

} // namespace

int World::_edgeMask(const MaterialInfo& info, EdgeTypeFlag edgeType) const
{
    switch (edgeType) {
    case ETF_SMOOTHING:
        return info.smoothingEdges;
    case ETF_OUTLINE:
        return info.outlineEdges;
    // An edge type other than the two above falls through to the collision edges.
    default:
        return info.collisionEdges;
    }
}

template <typename Policy>
void World::_processSmoothingStrips(GridCell from, GridCell to, int material, EdgeTypeFlag edgeType,
                                    std::vector<Torvane::PositionTextureVert>& verts,
                                    std::vector<Torvane::PositionColorVert>& colorVerts, int stripFlags,
                                    CollisionLayer layer, int reach)
{
    // The whole grid is cleared, not just the range, because a walk may mark cells one step
    // outside it.
    std::fill(mStripIdGrid->data, mStripIdGrid->data + mStripIdGrid->width * mStripIdGrid->height, 0);
    from = GridCell(std::max(0, from.x), std::max(0, from.y));
    to = GridCell(std::min(mGrid->columns - 1, to.x), std::min(mGrid->rows - 1, to.y));
    for (int x = from.x; x <= to.x; ++x) {
        for (int y = from.y; y <= to.y; ++y) {
            const MaterialInfo& info = mMaterialGrid->at(x, y);
            // The visited mark keeps an edge from being walked again from each of its cells.
            if (Policy::same(info.material, material) && mStripIdGrid->at(x, y) == 0 && _edgeMask(info, edgeType) != 0)
                _walkStrip<Policy>(GridCell(x, y), from, to, material, edgeType, verts, colorVerts, stripFlags, layer,
                                   reach);
        }
    }
}

// Builds one strip. The start cell must have a non-zero edge mask and be unvisited, which the scan
// above checks. Pass 0 follows the edge from the start; unless it comes round in a loop, pass 1
// follows it the other way. Every edge cell is marked as it is added, so the walk cannot go round
// for ever.
template <typename Policy>
void World::_walkStrip(GridCell start, GridCell from, GridCell to, int material, EdgeTypeFlag edgeType,
                       std::vector<Torvane::PositionTextureVert>& verts,
                       std::vector<Torvane::PositionColorVert>& colorVerts, int stripFlags, CollisionLayer layer,
                       int reach)
{
    // A reach of -1 means the material's own edge class sets how far smoothing extends.
    const int reachR = reach != -1 ? reach : mMaterialEdgeClass[material];
    // Dirt strips get an extra node at each open end, except when the strip is built for
    // collision.
    const bool capEnds = material == RururuvoConstants::MT_DIRT && (stripFlags & SF_COLLISION) == 0;
    auto belongs = [&](const GridCell& c) { return Policy::same(_materialAt(c.x, c.y), material); };
    auto maskOf = [&](const GridCell& c) { return _edgeMask(mMaterialGrid->at(c.x, c.y), edgeType); };
    auto endCap = [&](int mask, int pass) { return mask >= 1 && mask <= 14 ? mStripStepTable[mask].endCap[pass] : 0; };
    auto newNode = [](const GridCell& c, int mask) {
        // Corner kind 2 is the neutral start; the corner pass may change it to 1 for concave or 0
        // for sharp. The reference cell starts as the cell itself.
        return StripNode{c, c, mask, 2, false, false, Vector2(), Vector2()};
    };

    std::vector<StripNode>& front = mStripNodePool;
    std::vector<StripNode>& back = mStripBackNodes;
    front.clear();
    back.clear();

    const int startMask = maskOf(start);
    bool closed = false;
    for (int pass = 0; pass < 2 && !closed; ++pass) {
        std::vector<StripNode>& nodes = pass == 0 ? front : back;
        GridCell cell = start;
        if (pass == 1) {
            // Pass 0 has already stored the start cell, so pass 1 begins at its neighbour on the
            // other side.
            cell = stepInDirection(start, mStripStepTable[startMask].walkDirection[1]);
            if (cell.x < from.x || cell.y < from.y || cell.x >= to.x || cell.y >= to.y)
                break;
        }
        int direction = mStripStepTable[startMask].walkDirection[pass];
        int lastMask = startMask;
        bool turned = false;
        for (;;) {
            if (!_inGrid(cell.x, cell.y))
                break;
            if (!belongs(cell) || mStripIdGrid->at(cell.x, cell.y) != 0) {
                // The cap sits in the cell that stopped the walk, with a mask derived from the
                // last cell seen. When pass 1 runs back into the start no cap is added, as that
                // cell is already a node.
                if (capEnds && !(pass == 1 && cell == start))
                    nodes.push_back(newNode(cell, endCap(lastMask, pass)));
                break;
            }
            const int mask = maskOf(cell);
            lastMask = mask;
            if (mask == 0) {
                // A cell of the material without edges allows one turn. Only a cell with an edge
                // clears the flag, so a second turn in a row ends the walk instead of letting it
                // circle inside the material.
                if (turned)
                    break;
                direction = turn(direction, pass);
                turned = true;
            } else {
                nodes.push_back(newNode(cell, mask));
                mStripIdGrid->at(cell.x, cell.y) = 1;
                direction = mStripStepTable[mask].walkDirection[pass];
                turned = false;
            }
            auto outside = [&](const GridCell& c) {
                return c.x < from.x - 1 || c.y < from.y - 1 || c.x > to.x + 1 || c.y > to.y + 1 ||
                       !_inGrid(c.x, c.y);
            };
            GridCell next = stepInDirection(cell, direction);
            if (outside(next))
                break;
            if (mask != 0 && belongs(next) && maskOf(next) != 0) {
                // Neighbouring edges join only if stepping back from the next cell, by the other
                // pass's direction, returns here. Going from (4, 7) to (5, 7), the step back must
                // land on (4, 7).
                const GridCell joined = stepInDirection(next, mStripStepTable[maskOf(next)].walkDirection[1 - pass]);
                if (joined != cell) {
                    // The two edges do not meet: bend round this cell instead.
                    direction = turn(direction, pass);
                    turned = true;
                    next = stepInDirection(cell, direction);
                    if (outside(next))
                        break;
                }
            }
            // Checked before moving on, because the start is already marked and would otherwise
            // end the walk as an open strip.
            if (pass == 0 && next == start) {
                closed = true;
                break;
            }
            cell = next;
        }
    }

    // The strip: the second pass's points from the farthest back, then the first pass's.
    std::reverse(back.begin(), back.end());
    // Pass 0 nodes S, F1 and pass 1 nodes B1, B2 end up as B2, B1, S, F1, one continuous run in
    // walking order.
    front.insert(front.begin(), back.begin(), back.end());
    std::vector<StripNode>& points = front;
    const int n = static_cast<int>(points.size());
    if (n == 0)
        return;

    const Vector2 half = mGrid->absCellSize * 0.5f;
    auto centre = [&](const StripNode& p) { return mGrid->getCellPos(p.cell); };
    // Wraps in both directions, so a closed strip has no seam: with 10 nodes, -1 gives node 9 and
    // 10 gives node 0.
    auto at = [&](int i) -> StripNode& { return points[static_cast<size_t>(((i % n) + n) % n)]; };
    auto startCorner = [&](const StripNode& p) {
        return centre(p) + half * mStripStepTable[p.edgeMask & 15].startCorner;
    };
    auto endCorner = [&](const StripNode& p) { return centre(p) + half * mStripStepTable[p.edgeMask & 15].endCorner; };

    // Part 2: corners.
    const int extra = closed ? std::min(reachR, n) : -1;
    const int last = n - 1 + extra;
    for (int i = 0; i <= last; ++i) {
        StripNode& point = at(i);
        const StripNode& next = at(i + 1);
        const int d = mStripStepTable[point.edgeMask & 15].walkDirection[0];
        // Concave means the next cell lies to the left of the walking direction, as when walking
        // up from (4, 7) to a cell with x 3.
        const bool concave = (d == DIR_UP && next.cell.x < point.cell.x) ||
                             (d == DIR_RIGHT && next.cell.y < point.cell.y) ||
                             (d == DIR_DOWN && next.cell.x > point.cell.x) ||
                             (d == DIR_LEFT && next.cell.y > point.cell.y);
        if (concave) {
            point.corner = 1;
            continue;
        }
        // Node 0 has no predecessor in an open strip. In a closed one it comes up again at i == n
        // if the reach is at least 1.
        if (i == 0)
            continue;
        const int p = at(i - 1).edgeMask;
        const int c = point.edgeMask;
        const int s = next.edgeMask;
        // The four rows are one case turned by quarter turns: each mask bit moves up one place and
        // 8 wraps to 1, so 1, 3, 2 becomes 2, 6, 4. A corner with two-bit masks on both sides,
        // such as 9, 3, 6, is not sharp.
        const bool sharp = (p == 1 && c == 3 && (s == 2 || s == 6)) || (p == 9 && c == 3 && s == 2) ||
                           (p == 2 && c == 6 && (s == 4 || s == 12)) || (p == 3 && c == 6 && s == 4) ||
                           (p == 4 && c == 12 && (s == 8 || s == 9)) || (p == 6 && c == 12 && s == 8) ||
                           (p == 8 && c == 9 && (s == 1 || s == 3)) || (p == 12 && c == 9 && s == 1);
        if (sharp) {
            point.corner = 0;
            point.hasEnd = true;
            point.end = startCorner(point);
        }
    }

    const bool triangles = (stripFlags & SF_TRIANGLES) != 0;
    // Material 1 uses texture 0. Materials outside the list, or from MT_ALGAE upwards, get a null
    // texture, which the triangle helper accepts.
    const Torvane::SharedPtr<Torvane::Texture> texture =
        material < RururuvoConstants::MT_ALGAE && material >= 1 &&
                static_cast<size_t>(material) <= mGroundTextures.size()
            ? mGroundTextures[static_cast<size_t>(material - 1)]
            : Torvane::SharedPtr<Torvane::Texture>();
    const Vector2 textureOrigin(mWorldBounds.Min.x, mWorldBounds.Max.y);
    for (int i = 0; i <= last; ++i) {
        StripNode& corner = at(i);
        if (corner.corner != 1)
            continue;
        StripNode& successor = at(i + 1);
        // Without an explicit reach, the smaller edge class of the two cells meeting at the corner
        // limits the smoothing.
        const int r = reach != -1 ? reach
                                  : std::min(mMaterialEdgeClass[_materialAt(corner.cell.x, corner.cell.y)],
                                             mMaterialEdgeClass[_materialAt(successor.cell.x, successor.cell.y)]);
        const StripStep& steps = mStripStepTable[corner.edgeMask & 15];

        // Counts the nodes ahead that smoothing may use, including the first one whose mask breaks
        // the run. If the run reaches another concave corner the two share it: five nodes give 2.
        // Counting stops once past twice the reach, as half of that already fills it.
        int a = 0;
        for (int j = i + 1;; ++j) {
            if (!closed && j >= n)
                break;
            const StripNode& q = at(j);
            ++a;
            if (q.edgeMask != steps.forwardRunMask)
                break;
            if (q.corner == 1) {
                a /= 2;
                break;
            }
            if (a > 2 * r)
                break;
        }

        // The same count backwards, but only if the corner itself lies on the run. Meeting another
        // concave corner halves the run: five nodes give 2, and none gives -1, which the tests
        // below treat like zero.
        int b = 0;
        if (corner.edgeMask == steps.backwardRunMask) {
            for (int j = i - 1;; --j) {
                if (!closed && j < 0)
                    break;
                // Stop before a full lap of a closed strip brings the scan back to this corner.
                if (closed && j <= i - n)
                    break;
                const StripNode& q = at(j);
                if (q.edgeMask == steps.backwardRunMask) {
                    ++b;
                } else if (q.corner != 1) {
                    ++b;
                    break;
                } else if (at(j + 1).edgeMask == steps.backwardRunMask) {
                    b = (b + 1) / 2 - 1;
                    break;
                }
                if (b > 2 * r)
                    break;
            }
        }

        const int aa = std::min(a, r);
        // One less than ahead, because the corner cell itself is part of the backward side. With a
        // reach of 3, a = 4 and b = 5 become 3 and 2.
        const int bb = std::min(b, r - 1);
        const Vector2 middle = (centre(corner) + centre(successor)) * 0.5f;
        // With room on both sides the bend is cut in two steps, p2 to p1 to p3, as two triangles
        // meeting at the middle point.
        if (aa >= 2 && bb > 0) {
            const GridCell beside = stepInDirection(corner.cell, mStripStepTable[corner.edgeMask & 15].walkDirection[0]);
            const Vector2 p1 = mGrid->getCellPos(beside) + half * steps.startCorner;
            corner.hasEnd = true;
            corner.end = p1;
            // The bend point lies at the neighbouring cell, so the collision search must take its
            // range from there.
            corner.referenceCell = beside;
            StripNode& before = at(i - bb);
            const Vector2 p2 = startCorner(before);
            before.hasEnd = true;
            before.end = p2;
            StripNode& after = at(i + aa);
            const Vector2 p3 = endCorner(after);
            after.hasStart = true;
            after.start = p3;
            if (triangles) {
                _addSmoothingTriangle(texture, verts, textureOrigin, p2, p1, middle);
                _addSmoothingTriangle(texture, verts, textureOrigin, p1, p3, middle);
            }
        } else {
            Vector2 p;
            Vector2 q;
            // With too little room on one side a single triangle does. If the forward side is
            // short it ends at the successor and may still reach back bb nodes; otherwise it
            // starts at the corner and reaches forward aa nodes.
            if (aa < 2) {
                StripNode& endPoint = bb < 1 ? corner : at(i - bb);
                p = startCorner(endPoint);
                endPoint.hasEnd = true;
                endPoint.end = p;
                q = endCorner(successor);
                successor.hasStart = true;
                successor.start = q;
            } else {
                StripNode& startPoint = at(i + aa);
                q = endCorner(startPoint);
                startPoint.hasStart = true;
                startPoint.start = q;
                p = startCorner(corner);
                corner.hasEnd = true;
                corner.end = p;
            }
            if (triangles)
                _addSmoothingTriangle(texture, verts, textureOrigin, p, q, middle);
        }
    }

    // Part 3: outline positions.
    const bool collision = (stripFlags & SF_COLLISION) != 0;
    // Number of valid entries; the buffer keeps its size between strips, so its own size says
    // nothing about this one.
    int count = 0;
    GridCell previousReference;
    auto append = [&](const Vector2& position, const StripNode& point) {
        // Points within 0.1 units of the last kept one are dropped, which avoids near-zero
        // segments. The previous reference cell is then left alone, so it still matches the last
        // kept point.
        if (count > 0 && (position - mStripPositions[static_cast<size_t>(count - 1)]).lengthSquared() <= 0.01f)
            return;
        if (static_cast<size_t>(count) >= mStripPositions.size())
            mStripPositions.resize(mStripPositions.size() * 2 + 1);
        mStripPositions[static_cast<size_t>(count)] = position;
        if (collision && count > 0) {
            // Taken after the resize, which may move the storage and leave an earlier reference
            // dangling.
            const Vector2& from = mStripPositions[static_cast<size_t>(count - 1)];
            // The segment is offered to every cell in the rectangle spanned by the reference cells
            // of its two ends, clamped to the grid.
            const int x0 = std::clamp(std::min(previousReference.x, point.referenceCell.x), 0, mGrid->columns - 1);
            const int x1 = std::clamp(std::max(previousReference.x, point.referenceCell.x), 0, mGrid->columns - 1);
            const int y0 = std::clamp(std::min(previousReference.y, point.referenceCell.y), 0, mGrid->rows - 1);
            const int y1 = std::clamp(std::max(previousReference.y, point.referenceCell.y), 0, mGrid->rows - 1);
            for (int x = x0; x <= x1; ++x)
                for (int y = y0; y <= y1; ++y)
                    _considerOutlineForCollision(GridCell(x, y), from, position, layer);
        }
        previousReference = point.referenceCell;
        ++count;
    };
    // A closed strip runs on past its first node, so the outline overlaps itself and uses the
    // points smoothed across the seam.
    const int lastVisit = n - 1 + (closed ? reachR : 0);
    for (int i = 0; i <= lastVisit; ++i) {
        const StripNode& point = at(i);
        // Nodes without a start or end point add nothing in mid-strip, so a straight run becomes
        // one long segment.
        if (point.hasStart) {
            append(point.start, point);
        } else {
            if (i == 0)
                append(startCorner(point), point);
            if (i == lastVisit)
                append(endCorner(point), point);
        }
        if (point.hasEnd)
            append(point.end, point);
    }

    // Part 4: the outline ribbon, one triangle strip with doubled ends.
    if ((stripFlags & SF_OUTLINE) == 0 || count < 2 || material >= kOutlineMaterialCount)
        return;
    const float w = mOutlineThickness[material] * 0.5f;
    const Torvane::Color colour = mOutlineColours[material];
    auto ribbon = [&](const Vector2& position) { colorVerts.push_back(Torvane::PositionColorVert{position, colour}); };
    // Declared outside the loop because the last segment's direction also shapes the end of the
    // ribbon.
    Vector2 d;
    for (int i = 0; i + 1 < count; ++i) {
        const Vector2& p = mStripPositions[static_cast<size_t>(i)];
        d = unitOrSelf(mStripPositions[static_cast<size_t>(i + 1)] - p);
        const Vector2 e = i == 0 ? d : unitOrSelf(p - mStripPositions[static_cast<size_t>(i - 1)]);
        // The joint's offset follows the averaged normal and is lengthened by 1/k to keep the
        // ribbon's width through a bend. At a right angle k is about 0.71, so a half width of 2
        // becomes about 2.83. When the line doubles back k is not positive, and the plain half
        // width avoids dividing by it.
        const Vector2 m = unitOrSelf(perp(d) + perp(e));
        const float k = std::clamp(m.dot(perp(d)), -1.0f, 1.0f);
        const float halfWidth = k > 0.0f ? w / k : w;
        ribbon(p + m * halfWidth);
        // Repeating the first vertex, like the last one below, makes zero-area triangles, so
        // ribbons in the same vector do not get visibly joined.
        if (i == 0)
            ribbon(p + m * halfWidth);
        ribbon(p - m * halfWidth);
    }
    const Vector2& end = mStripPositions[static_cast<size_t>(count - 1)];
    ribbon(end + perp(d) * w);
    ribbon(end - perp(d) * w);
    ribbon(end - perp(d) * w);
}

// Appends one triangle as five strip vertices, a a b c c, whose doubled ends hide the link to the
// next triangle. Texture coordinates grow linearly with the distance from the origin, so
// neighbouring triangles match up.
void World::_addSmoothingTriangle(Torvane::SharedPtr<Torvane::Texture> texture,
                                  std::vector<Torvane::PositionTextureVert>& verts, const Vector2& origin,
                                  const Vector2& a, const Vector2& b, const Vector2& c)
{
    // Without a texture the full range from 0 to 1 is used.
    const Vector2 uvMin = texture ? texture->minUV_ : Vector2(0.0f, 0.0f);
    const Vector2 uvMax = texture ? texture->maxUV_ : Vector2(1.0f, 1.0f);
    auto vertex = [&](const Vector2& p) {
        const Vector2 uv(uvMin.x + (uvMax.x - uvMin.x) * (p.x - origin.x) * mParallaxScale.x,
                         uvMin.y + (uvMax.y - uvMin.y) * (p.y - origin.y) * mParallaxScale.y);
        verts.push_back(Torvane::PositionTextureVert{p, uv});
    };
    vertex(a);
    vertex(a);
    vertex(b);
    vertex(c);
    vertex(c);
}

// The template bodies live in this source file, so each policy used elsewhere needs an explicit
// instantiation here or linking fails. The matching _walkStrip is instantiated along with it.
template void World::_processSmoothingStrips<World::ConsiderSameDefault>(
    GridCell, GridCell, int, EdgeTypeFlag, std::vector<Torvane::PositionTextureVert>&,
    std::vector<Torvane::PositionColorVert>&, int, CollisionLayer, int);
template void World::_processSmoothingStrips<World::ConsiderSameRockOutline>(
    GridCell, GridCell, int, EdgeTypeFlag, std::vector<Torvane::PositionTextureVert>&,
    std::vector<Torvane::PositionColorVert>&, int, CollisionLayer, int);
template void World::_processSmoothingStrips<World::ConsiderSameAll>(
    GridCell, GridCell, int, EdgeTypeFlag, std::vector<Torvane::PositionTextureVert>&,
    std::vector<Torvane::PositionColorVert>&, int, CollisionLayer, int);
template void World::_processSmoothingStrips<World::ConsiderSameAlgae>(
    GridCell, GridCell, int, EdgeTypeFlag, std::vector<Torvane::PositionTextureVert>&,
    std::vector<Torvane::PositionColorVert>&, int, CollisionLayer, int);

} // namespace Rururuvo
