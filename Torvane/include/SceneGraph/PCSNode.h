#pragma once

#include <cstdint>
#include <string>

namespace Torvane {

class Node;

// A parent / first-child / next-sibling link record with an id and a
// fixed-size name, plus operations over whole trees. Destroying a node
// touches neither its parent nor its children: linked subtrees end only
// through deleteNodeAndChildrenFromTree.
class PCSNode {
public:
    static constexpr int NODE_NAME_LENGTH = 48;

    PCSNode();
    PCSNode(const std::string& name, int id);
    // Copies the links and the id; the copy's name is empty until its
    // creator names it.
    PCSNode(const PCSNode& other);
    // Copies the links and the id and keeps this node's own name.
    PCSNode& operator=(const PCSNode& other);
    virtual ~PCSNode();

    // Names longer than NODE_NAME_LENGTH - 1 characters are logged and cut.
    void setName(const std::string& name);
    const char* getName() const { return mName; }

    int32_t getId() const { return mId; }
    void setId(int32_t id) { mId = id; }

    // This node as a Node, or null: what dynamic_cast<Node*> answers, without
    // the type-name walk the scene graph's dirty marks would pay per child.
    virtual Node* asNode() { return nullptr; }

    PCSNode* getParent() const { return mParent; }
    PCSNode* getFirstChild() const { return mFirstChild; }
    PCSNode* getNextSibling() const { return mNextSibling; }

    // Links child in front of the existing children, so children stand in
    // reverse order of linking, after unlinking it from any former parent.
    // Refuses (logs, returns false) a child that is this node or one of its
    // ancestors. Marks nothing dirty.
    bool addChild(PCSNode* child);
    // Unlinks the node from its parent's child list and makes each of its
    // children a root of its own. Nothing is destroyed.
    void detachFromTree();

    // The first node of that name in depth-first pre-order from start (the
    // siblings after start included), or null.
    static PCSNode* getNodeFromTree(PCSNode* start, const std::string& name);
    // Nodes in the subtree of node, node included.
    static int getTreeSize(PCSNode* node);
    // Logs each node of the subtree, breadth first, with its children.
    static void printTree(PCSNode* node);
    // Unlinks node from its parent and destroys it with all its descendants.
    static void deleteNodeAndChildrenFromTree(PCSNode* node);

protected:
    PCSNode* mParent;
    PCSNode* mFirstChild;
    PCSNode* mNextSibling;
    int32_t mId;
    char mName[NODE_NAME_LENGTH];

private:
    void _unlinkFromParent();
    static PCSNode* _depthFirstNameSearch(PCSNode* start, const std::string& name);
    static void _destroyChildList(PCSNode* first);
};

} // namespace Torvane
