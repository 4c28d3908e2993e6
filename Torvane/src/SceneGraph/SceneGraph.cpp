/*
 * Owns a tree of nodes through a root it creates itself, and looks nodes up by name starting from
 * that root. Destroying the graph deletes the root and the nodes still linked below it.
 */
#include "SceneGraph/SceneGraph.h"

#include "Utilities/Logger.h"

#include <algorithm>
#include <cstring>

namespace Torvane {

SceneGraph::SceneGraph() : mRoot(new Node("Root", -1)), mName{}
{
    setName("Scene_Graph");
}

SceneGraph::~SceneGraph()
{
    PCSNode::deleteNodeAndChildrenFromTree(mRoot);
}

void SceneGraph::setName(const std::string& name)
{
    if (name.size() >= static_cast<size_t>(SCENE_GRAPH_NAME_LENGTH)) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "scene graph name %s is longer than %d characters; cut\n",
                       name.c_str(), SCENE_GRAPH_NAME_LENGTH - 1);
    }
    // One character is kept back for the terminator, so an overlong name is cut, not refused.
    const size_t count = std::min(name.size(), static_cast<size_t>(SCENE_GRAPH_NAME_LENGTH - 1));
    std::memcpy(mName, name.data(), count);
    mName[count] = '\0';
}

PCSNode* SceneGraph::getNodeByName(const std::string& name) const
{
    return PCSNode::getNodeFromTree(mRoot, name);
}

} // namespace Torvane
