/*
 * Adds an integer layer to a scene node. The layer starts at 0 and is copied along with the base
 * state; changing it stores the number and marks nothing dirty.
 */
#include "SceneGraph/DrawableNode.h"

namespace Torvane {

DrawableNode::DrawableNode() : Node(), mLayer(0) {}

DrawableNode::DrawableNode(const std::string& name, int id) : Node(name, id), mLayer(0) {}

DrawableNode::DrawableNode(const DrawableNode& other) : Node(other), mLayer(other.mLayer) {}

DrawableNode& DrawableNode::operator=(const DrawableNode& other)
{
    Node::operator=(other);
    mLayer = other.mLayer;
    return *this;
}

DrawableNode::~DrawableNode() {}

void DrawableNode::setLayer(int layer)
{
    mLayer = layer;
}

} // namespace Torvane
