#include "SceneGraph/PCSNode.h"

#include "Utilities/Assert.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <stack>
#include <vector>

namespace Torvane {

namespace {

const char* const kChannel = "Torvane";

} // namespace

PCSNode::PCSNode() : mParent(nullptr), mFirstChild(nullptr), mNextSibling(nullptr), mId(-1), mName{} {}

PCSNode::PCSNode(const std::string& name, int id)
    : mParent(nullptr), mFirstChild(nullptr), mNextSibling(nullptr), mId(id), mName{}
{
    setName(name);
}

PCSNode::PCSNode(const PCSNode& other)
    : mParent(other.mParent), mFirstChild(other.mFirstChild), mNextSibling(other.mNextSibling), mId(other.mId),
      mName{}
{
}

PCSNode& PCSNode::operator=(const PCSNode& other)
{
    mParent = other.mParent;
    mFirstChild = other.mFirstChild;
    mNextSibling = other.mNextSibling;
    mId = other.mId;
    return *this;
}

PCSNode::~PCSNode() {}

void PCSNode::setName(const std::string& name)
{
    // Names come from layout and sprite files too, so an overlong one is
    // content to refuse gracefully rather than a reason to stop.
    if (name.size() >= static_cast<size_t>(NODE_NAME_LENGTH)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "node name %s is longer than %d characters; cut\n",
                       name.c_str(), NODE_NAME_LENGTH - 1);
    }
    const size_t count = std::min(name.size(), static_cast<size_t>(NODE_NAME_LENGTH - 1));
    std::memcpy(mName, name.data(), count);
    mName[count] = '\0';
}

bool PCSNode::addChild(PCSNode* child)
{
    TORVANE_ASSERT("Torvane/include/SceneGraph/PCSNode", child != nullptr);
    // Links come from content too (an object naming its parent), and a cycle
    // would send every walk over the tree round for ever.
    for (const PCSNode* ancestor = this; ancestor; ancestor = ancestor->mParent) {
        if (ancestor == child) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "node %s refused as a child of %s: it is %s\n",
                           child->mName, mName, child == this ? "the node itself" : "an ancestor of it");
            return false;
        }
    }
    // A node has one parent: linking it elsewhere leaves no dangling entry in
    // the old parent's child list.
    child->_unlinkFromParent();
    child->mNextSibling = mFirstChild;
    child->mParent = this;
    mFirstChild = child;
    return true;
}

PCSNode* PCSNode::getNodeFromTree(PCSNode* start, const std::string& name)
{
    return _depthFirstNameSearch(start, name);
}

PCSNode* PCSNode::_depthFirstNameSearch(PCSNode* start, const std::string& name)
{
    if (!start)
        return nullptr;
    std::stack<PCSNode*> pending;
    pending.push(start);
    while (!pending.empty()) {
        PCSNode* node = pending.top();
        pending.pop();
        if (std::strncmp(node->mName, name.c_str(), NODE_NAME_LENGTH - 1) == 0)
            return node;
        // Pushed last, the child is visited before the sibling.
        if (node->mNextSibling)
            pending.push(node->mNextSibling);
        if (node->mFirstChild)
            pending.push(node->mFirstChild);
    }
    return nullptr;
}

int PCSNode::getTreeSize(PCSNode* node)
{
    TORVANE_ASSERT("Torvane/include/SceneGraph/PCSNode", node != nullptr);
    int count = 0;
    std::queue<PCSNode*> pending;
    pending.push(node);
    while (!pending.empty()) {
        PCSNode* current = pending.front();
        pending.pop();
        ++count;
        for (PCSNode* child = current->mFirstChild; child; child = child->mNextSibling)
            pending.push(child);
    }
    return count;
}

void PCSNode::printTree(PCSNode* node)
{
    if (!node)
        return;
    std::queue<PCSNode*> pending;
    pending.push(node);
    while (!pending.empty()) {
        PCSNode* current = pending.front();
        pending.pop();
        Logger::printf(kChannel, Logger::SEVERITY_INFO, "Node: [%s]", current->mName);
        Logger::printf(kChannel, Logger::SEVERITY_INFO, " Children: ");
        for (PCSNode* child = current->mFirstChild; child; child = child->mNextSibling) {
            Logger::printf(kChannel, Logger::SEVERITY_INFO, "Node: [%s], ", child->mName);
            pending.push(child);
        }
        Logger::printf(kChannel, Logger::SEVERITY_INFO, "\n");
    }
}

void PCSNode::deleteNodeAndChildrenFromTree(PCSNode* node)
{
    if (!node)
        return;
    node->_unlinkFromParent();
    _destroyChildList(node->mFirstChild);
    delete node;
}

void PCSNode::detachFromTree()
{
    _unlinkFromParent();
    PCSNode* child = mFirstChild;
    while (child) {
        PCSNode* next = child->mNextSibling;
        child->mParent = nullptr;
        child->mNextSibling = nullptr;
        child = next;
    }
    mFirstChild = nullptr;
}

void PCSNode::_unlinkFromParent()
{
    PCSNode* parent = mParent;
    if (!parent)
        return;
    if (parent->mFirstChild == this) {
        parent->mFirstChild = mNextSibling;
    } else {
        PCSNode* previous = parent->mFirstChild;
        while (previous && previous->mNextSibling != this)
            previous = previous->mNextSibling;
        if (previous)
            previous->mNextSibling = mNextSibling;
    }
    mNextSibling = nullptr;
    mParent = nullptr;
}

void PCSNode::_destroyChildList(PCSNode* first)
{
    // Every subtree below the list goes first, then the list itself from its
    // end: deepest and last-listed first. Walking the siblings in a loop keeps
    // the recursion as deep as the tree, not as long as a child list.
    std::vector<PCSNode*> siblings;
    for (PCSNode* node = first; node; node = node->mNextSibling)
        siblings.push_back(node);
    for (PCSNode* node : siblings)
        _destroyChildList(node->mFirstChild);
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it)
        delete *it;
}

} // namespace Torvane
