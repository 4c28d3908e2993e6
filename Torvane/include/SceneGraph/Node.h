#pragma once

#include "Math/Vector2.h"
#include "SceneGraph/PCSNode.h"

#include <string>

namespace Torvane {

// A tree node with a local position, scale and angle (radians) and lazily
// cached world values. Setters mark the caches below them stale eagerly;
// getters recompute only what is stale, walking up only as far as stale
// ancestors reach. A node's own scale and angle act on its children, not on
// its own position.
class Node : public PCSNode {
public:
    Node();
    Node(const std::string& name, int id);
    // Copy the links, the id, the transform and the cache flags; not the name.
    Node(const Node& other);
    Node& operator=(const Node& other);
    ~Node() override;

    Node* asNode() override { return this; }

    virtual void setLocalPosition(const Vector2& position);
    virtual void setLocalScale(const Vector2& scale);
    virtual void setLocalAngle(const float& angle);
    virtual void applyPositionOffset(const Vector2& offset);
    virtual void applyScaleOffset(const Vector2& offset);
    virtual void applyAngleOffset(const float& offset);

    // Set the flag on this node and every descendant.
    void setWorldPosDirty(bool dirty);
    void setWorldScaleDirty(bool dirty);
    void setWorldAngleDirty(bool dirty);

    Vector2 getWorldPosition();
    Vector2 getWorldScale();
    float getWorldAngle();

    // From this node's space: scaled per axis, rotated, and (for points) moved.
    Vector2 transformVector(const Vector2& v);
    Vector2 transformPoint(const Vector2& p);
    // Divides by the world scale before undoing the rotation: exact for a
    // uniform scale; (0, 0) when a scale component is near zero.
    Vector2 inverseTransformPoint(const Vector2& p);

    const Vector2& getLocalPosition() const { return mLocalPosition; }
    const Vector2& getLocalScale() const { return mLocalScale; }
    float getLocalAngle() const { return mLocalAngle; }

protected:
    Vector2 mLocalPosition;
    Vector2 mLocalScale;
    Vector2 mWorldPosition;
    Vector2 mWorldScale;
    float mLocalAngle;
    float mWorldAngle;
    bool mWorldPosDirty;
    bool mWorldScaleDirty;
    bool mWorldAngleDirty;

private:
    // The parent as a Node, or null at the top of the tree.
    Node* _parentNode() const;
    // Marks the position caches of every child subtree (not this node).
    void _markChildPositionsDirty();
};

} // namespace Torvane
