#pragma once

#include "SceneGraph/Node.h"

#include <cstdint>
#include <string>

namespace Torvane {

class SpriteBatch;

// A node that draws itself through a sprite batch on its layer.
class DrawableNode : public Node {
public:
    DrawableNode();
    DrawableNode(const std::string& name, int id);
    DrawableNode(const DrawableNode& other);
    DrawableNode& operator=(const DrawableNode& other);
    ~DrawableNode() override;

    virtual void setLayer(int layer);
    virtual void draw(SpriteBatch* batch) = 0;

    int32_t getLayer() const { return mLayer; }

protected:
    int32_t mLayer;
};

} // namespace Torvane
