#pragma once

#include "SceneGraph/Node.h"

#include <string>

namespace Torvane {

// A named holder of one root node. Owners link their nodes under the root;
// the scene graph destroys the root and everything still under it.
class SceneGraph {
public:
    static constexpr int SCENE_GRAPH_NAME_LENGTH = 28;

    SceneGraph();
    ~SceneGraph();
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    // Names longer than SCENE_GRAPH_NAME_LENGTH - 1 characters are logged and cut.
    void setName(const std::string& name);
    const char* getName() const { return mName; }

    Node* getRoot() const { return mRoot; }
    PCSNode* getNodeByName(const std::string& name) const;

private:
    Node* mRoot;
    char mName[SCENE_GRAPH_NAME_LENGTH];
};

} // namespace Torvane
