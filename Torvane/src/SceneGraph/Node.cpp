/*
 * Keeps a position, scale and angle relative to the parent and derives the world values on demand.
 * Changing a local value sets dirty flags on the node and the nodes below it; a world getter that
 * finds its flag set asks the parent for its world value, caches the result and clears the flag. A
 * clean node answers from the cache, so code that changes a local field must also set the matching
 * flags.
 */
#include "SceneGraph/Node.h"

#include <cmath>

namespace Torvane {

namespace {

} // namespace

Node::Node() : Node("defaultNode", -1) {}

// For a node without a parent these world values already equal the local ones, so the flags can
// start clean.
Node::Node(const std::string& name, int id)
    : PCSNode(name, id), mLocalPosition(0.0f, 0.0f), mLocalScale(1.0f, 1.0f), mWorldPosition(0.0f, 0.0f),
      mWorldScale(1.0f, 1.0f), mLocalAngle(0.0f), mWorldAngle(0.0f), mWorldPosDirty(false),
      mWorldScaleDirty(false), mWorldAngleDirty(false)
{
}

Node::Node(const Node& other)
    : PCSNode(other), mLocalPosition(other.mLocalPosition), mLocalScale(other.mLocalScale),
      mWorldPosition(other.mWorldPosition), mWorldScale(other.mWorldScale), mLocalAngle(other.mLocalAngle),
      mWorldAngle(other.mWorldAngle), mWorldPosDirty(other.mWorldPosDirty), mWorldScaleDirty(other.mWorldScaleDirty),
      mWorldAngleDirty(other.mWorldAngleDirty)
{
}

Node& Node::operator=(const Node& other)
{
    PCSNode::operator=(other);
    mLocalPosition = other.mLocalPosition;
    mLocalScale = other.mLocalScale;
    mWorldPosition = other.mWorldPosition;
    mWorldScale = other.mWorldScale;
    mLocalAngle = other.mLocalAngle;
    mWorldAngle = other.mWorldAngle;
    mWorldPosDirty = other.mWorldPosDirty;
    mWorldScaleDirty = other.mWorldScaleDirty;
    mWorldAngleDirty = other.mWorldAngleDirty;
    return *this;
}

Node::~Node() {}

void Node::setLocalPosition(const Vector2& position)
{
    mLocalPosition = position;
    setWorldPosDirty(true);
}

void Node::applyPositionOffset(const Vector2& offset)
{
    mLocalPosition += offset;
    setWorldPosDirty(true);
}

// Children's positions are multiplied by this scale, so they go stale with it, while the node's
// own world position does not depend on it. Hence the scale flag covers the node and its subtree,
// and the position flag starts at the children.
void Node::setLocalScale(const Vector2& scale)
{
    mLocalScale = scale;
    setWorldScaleDirty(true);
    _markChildPositionsDirty();
}

void Node::applyScaleOffset(const Vector2& offset)
{
    mLocalScale += offset;
    setWorldScaleDirty(true);
    _markChildPositionsDirty();
}

// The children's offsets are rotated by this angle, so their world positions must be worked out
// again as well.
void Node::setLocalAngle(const float& angle)
{
    mLocalAngle = angle;
    setWorldAngleDirty(true);
    _markChildPositionsDirty();
}

void Node::applyAngleOffset(const float& offset)
{
    mLocalAngle += offset;
    setWorldAngleDirty(true);
    _markChildPositionsDirty();
}

// Walks down the subtree without stopping at nodes already marked. A child whose asNode() gives
// null is passed over, together with whatever lies below it.
void Node::setWorldPosDirty(bool dirty)
{
    mWorldPosDirty = dirty;
    for (PCSNode* child = mFirstChild; child; child = child->getNextSibling()) {
        if (Node* node = child->asNode())
            node->setWorldPosDirty(dirty);
    }
}

void Node::setWorldScaleDirty(bool dirty)
{
    mWorldScaleDirty = dirty;
    for (PCSNode* child = mFirstChild; child; child = child->getNextSibling()) {
        if (Node* node = child->asNode())
            node->setWorldScaleDirty(dirty);
    }
}

void Node::setWorldAngleDirty(bool dirty)
{
    mWorldAngleDirty = dirty;
    for (PCSNode* child = mFirstChild; child; child = child->getNextSibling()) {
        if (Node* node = child->asNode())
            node->setWorldAngleDirty(dirty);
    }
}

void Node::_markChildPositionsDirty()
{
    for (PCSNode* child = mFirstChild; child; child = child->getNextSibling()) {
        if (Node* node = child->asNode())
            node->setWorldPosDirty(true);
    }
}

// Also null when the parent is not a Node; the getters then treat this node as having no parent.
Node* Node::_parentNode() const
{
    return mParent ? mParent->asNode() : nullptr;
}

Vector2 Node::getWorldScale()
{
    if (mWorldScaleDirty) {
        Node* parent = _parentNode();
        const Vector2 parentScale = parent ? parent->getWorldScale() : Vector2(1.0f, 1.0f);
        mWorldScale = parentScale * mLocalScale;
        mWorldScaleDirty = false;
    }
    return mWorldScale;
}

float Node::getWorldAngle()
{
    if (mWorldAngleDirty) {
        Node* parent = _parentNode();
        mWorldAngle = (parent ? parent->getWorldAngle() : 0.0f) + mLocalAngle;
        mWorldAngleDirty = false;
    }
    return mWorldAngle;
}

// The local position is scaled by the parent, then rotated by the parent's angle, then moved. With
// a parent at (10, 0), scale 2 and angle 0, a local (3, 1) gives (16, 2).
Vector2 Node::getWorldPosition()
{
    if (mWorldPosDirty) {
        Node* parent = _parentNode();
        if (parent) {
            const Vector2 parentPosition = parent->getWorldPosition();
            const Vector2 parentScale = parent->getWorldScale();
            const float parentAngle = parent->getWorldAngle();
            mWorldPosition = parentPosition + (mLocalPosition * parentScale).rotated(parentAngle);
        } else {
            mWorldPosition = mLocalPosition;
        }
        mWorldPosDirty = false;
    }
    return mWorldPosition;
}

Vector2 Node::transformVector(const Vector2& v)
{
    return (v * getWorldScale()).rotated(getWorldAngle());
}

// Adds the world position to what transformVector gives, so it suits points rather than
// directions.
Vector2 Node::transformPoint(const Vector2& p)
{
    return getWorldPosition() + transformVector(p);
}

Vector2 Node::inverseTransformPoint(const Vector2& p)
{
    const Vector2 d = p - getWorldPosition();
    const Vector2 scale = getWorldScale();
    Vector2 k(0.0f, 0.0f);
    if (std::fabs(scale.x) > 1e-5f && std::fabs(scale.y) >= 1e-5f)
        k = Vector2(1.0f / scale.x, 1.0f / scale.y);
    return (d * k).rotated(-getWorldAngle());
}

} // namespace Torvane
