/*
 * Checks the linked tree behind SceneGraph: linking, refusing cycles, moving, searching, counting,
 * printing, detaching and deleting nodes. The tests build small trees with addChild, change them,
 * then read the child lists back through childNames or follow the links directly. Destruction
 * order is seen through TracedNode, which writes its name to a vector owned by the test. Nodes on
 * the stack stand in trees that the test unlinks or leaves alone, while nodes that the tree itself
 * destroys come from new.
 */
#include "SceneGraph/DrawableNode.h"
#include "SceneGraph/SceneGraph.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Torvane::Node;
using Torvane::PCSNode;
using Torvane::SceneGraph;

// Records the order in which nodes are destroyed.
class TracedNode : public Node {
public:
    // The log is borrowed, so it has to outlive the node. The id is fixed at 0 because the tests
    // tell traced nodes apart by name.
    TracedNode(const std::string& name, std::vector<std::string>* log) : Node(name, 0), mLog(log) {}
    // The base part still exists while this body runs, so getName() can be read here.
    ~TracedNode() override { mLog->push_back(getName()); }

private:
    std::vector<std::string>* mLog;
};

// Copies the names in list order, from the first child along the sibling links. A node without
// children gives an empty vector. The parent must not be null.
std::vector<std::string> childNames(const PCSNode* parent)
{
    std::vector<std::string> names;
    for (const PCSNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
        names.push_back(child->getName());
    return names;
}

// addChild puts a node at the front: after A the list is A, after B it is B, A, and after C it is
// C, B, A.
TEST(SceneGraphTest, ChildrenStandInReverseOrderOfLinking)
{
    Node parent("parent", 0), a("A", 1), b("B", 2), c("C", 3);
    parent.addChild(&a);
    parent.addChild(&b);
    parent.addChild(&c);
    EXPECT_EQ(childNames(&parent), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(a.getParent(), &parent);
    // A was linked first and so ends the list; its null sibling link is what stops a walk.
    EXPECT_EQ(a.getNextSibling(), nullptr);
}

// With the chain A, B, C in place, A is offered to itself, to its grandchild and to its child.
// Accepting one of these would close a loop, and walks along the links would not end.
TEST(SceneGraphTest, LinkingUnderItselfOrADescendantIsRefusedAndTheTreeStaysWhole)
{
    Node a("A", 1), b("B", 2), c("C", 3);
    ASSERT_TRUE(a.addChild(&b));
    ASSERT_TRUE(b.addChild(&c));

    // The threshold is global and decides what reaches stderr; at this level the refusals still
    // have to show up, so they must be logged as errors.
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(a.addChild(&a));
    EXPECT_FALSE(c.addChild(&a)) << "a cycle of three";
    EXPECT_FALSE(b.addChild(&a)) << "a cycle of two";
    const std::string log = testing::internal::GetCapturedStderr();
    Torvane::Logger::mMinimalSeverityToLog = 0;
    EXPECT_NE(log.find("ERROR"), std::string::npos);
    EXPECT_NE(log.find("node A refused as a child of C"), std::string::npos) << log;

    // The refusals must leave the earlier links as they were: A is still a root, B is its one
    // child and C is still a leaf.
    EXPECT_EQ(a.getParent(), nullptr);
    EXPECT_EQ(childNames(&a), (std::vector<std::string>{"B"}));
    EXPECT_EQ(childNames(&c), (std::vector<std::string>{}));
    // Walks over the tree end: the dirty marks reach the leaf and stop.
    a.setWorldPosDirty(true);
    EXPECT_EQ(PCSNode::getTreeSize(&a), 3);
}

// A node has one parent at a time, so linking it elsewhere must first take it out of its old list
// and close the gap there.
TEST(SceneGraphTest, LinkingElsewhereMovesTheNodeOutOfItsOldParent)
{
    Node first("first", 1), second("second", 2), x("X", 3), y("Y", 4), z("Z", 5);
    first.addChild(&x);
    first.addChild(&y);
    first.addChild(&z);
    ASSERT_TRUE(second.addChild(&y)) << "from the middle of the list";
    // The list was Z, Y, X; with Y gone from the middle, Z has to point on to X.
    EXPECT_EQ(childNames(&first), (std::vector<std::string>{"Z", "X"}));
    EXPECT_EQ(childNames(&second), (std::vector<std::string>{"Y"}));
    EXPECT_EQ(y.getParent(), &second);

    ASSERT_TRUE(first.addChild(&x)) << "linked again under the same parent: moved to the front, not doubled";
    // Before the call the list was Z, X. Linking X again takes it from the end and puts it in
    // front, and the length stays two.
    EXPECT_EQ(childNames(&first), (std::vector<std::string>{"X", "Z"}));
    ASSERT_TRUE(y.addChild(&first)) << "a former parent may go below its former child's sibling";
    // The chain is now second, Y, first, with X and Z below first: five nodes in one tree.
    EXPECT_EQ(PCSNode::getTreeSize(&second), 5);
}

// The tree is Root with the children second and first, in that order, then deep below second and
// deepTwin below deep. Three nodes share the name "twin", so the one returned shows the visiting
// order.
TEST(SceneGraphTest, NameSearchIsDepthFirstPreOrderAlongTheChildLists)
{
    // The graph destroys what hangs under its root, so the nodes made with new below need no
    // delete.
    SceneGraph graph;
    Node* root = graph.getRoot();
    auto* first = new Node("twin", 1);
    auto* second = new Node("twin", 2);
    auto* deep = new Node("deep", 3);
    auto* deepTwin = new Node("twin", 4);
    root->addChild(first);
    root->addChild(second);
    second->addChild(deep);
    deep->addChild(deepTwin);

    // The visit runs Root, second, deep, deepTwin, first. The match on second ends it before the
    // other twins are reached.
    EXPECT_EQ(graph.getNodeByName("twin"), second) << "the later-linked sibling comes first";
    // The start node is compared first and does not match, so the search goes down to its child.
    EXPECT_EQ(PCSNode::getNodeFromTree(deep, "twin"), deepTwin);
    EXPECT_EQ(PCSNode::getNodeFromTree(deep, "missing"), nullptr);
    EXPECT_EQ(graph.getNodeByName("Root"), root);
    EXPECT_EQ(graph.getNodeByName("deep"), deep);
    EXPECT_EQ(graph.getNodeByName(""), nullptr);

    // The siblings after the start node are searched as well.
    EXPECT_EQ(PCSNode::getNodeFromTree(second, "twin"), second);
    auto* after = new Node("after", 5);
    root->addChild(after);
    // The new node heads the root's list and has no children, so the search moves on to its
    // sibling second and finds deep below it.
    EXPECT_EQ(PCSNode::getNodeFromTree(after, "deep"), deep);
}

TEST(SceneGraphTest, TreeSizeCountsTheSubtreeOnly)
{
    SceneGraph graph;
    Node* root = graph.getRoot();
    // The start node counts itself, so a lone root gives 1.
    EXPECT_EQ(PCSNode::getTreeSize(root), 1);
    std::vector<Node*> widgets;
    for (int i = 0; i < 3; ++i) {
        auto* widget = new Node("widget" + std::to_string(i), i);
        widget->addChild(new Node("child" + std::to_string(i), 10 + i));
        root->addChild(widget);
        widgets.push_back(widget);
    }
    // One root, three widgets and one child for each widget: 1 + 3 * 2 = 7.
    EXPECT_EQ(PCSNode::getTreeSize(root), 7);
    // The last widget linked heads the root's list, with two siblings after it. Counting along its
    // sibling link would give 6 instead of 2.
    EXPECT_EQ(PCSNode::getTreeSize(widgets[2]), 2) << "siblings of the start node are not counted";
    EXPECT_EQ(PCSNode::getTreeSize(widgets[0]->getFirstChild()), 1);
}

// Nodes are printed level by level: Root, then B and A, then the child of A. Each line names a
// node and its direct children.
TEST(SceneGraphTest, PrintTreeListsEachNodeWithItsChildrenBreadthFirst)
{
    SceneGraph graph;
    auto* a = new Node("A", 1);
    auto* b = new Node("B", 2);
    graph.getRoot()->addChild(a);
    graph.getRoot()->addChild(b);
    // The name is made of format specifiers and must come out unchanged, which holds only if names
    // are passed to the logger as arguments and not as the format.
    a->addChild(new Node("%s%n", 3));

    const int32_t saved = Torvane::Logger::mMinimalSeverityToLog;
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_VERBOSE;
    testing::internal::CaptureStderr();
    PCSNode::printTree(graph.getRoot());
    std::string output = testing::internal::GetCapturedStderr();
    Torvane::Logger::mMinimalSeverityToLog = saved;

    const std::string prefix = "[Torvane] INFO:";
    // Strips the logger's prefix so that the bare text can be compared. Erasing shifts what
    // follows, so the search starts over after each hit and ends when no prefix is left.
    for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix))
        output.erase(at, prefix.size());
    EXPECT_EQ(output, "Node: [Root] Children: Node: [B], Node: [A], \n"
                      "Node: [B] Children: \n"
                      "Node: [A] Children: Node: [%s%n], \n"
                      "Node: [%s%n] Children: \n");
}

// Deletes a child from the front, the middle and the end of a list of three, since each place
// needs a different link mended. The victim gets a subtree of its own to show that it goes along
// with it.
TEST(SceneGraphTest, DeletingRelinksTheListAndDestroysTheWholeSubtree)
{
    struct Case {
        const char* what;
        const char* victim;
        std::vector<std::string> remaining;
    };
    // Linked A, B, C: the list reads C, B, A.
    const Case cases[] = {
        {"first child", "C", {"B", "A"}},
        {"middle child", "B", {"C", "A"}},
        {"last child", "A", {"C", "B"}},
    };
    for (const Case& c : cases) {
        // Declared ahead of the nodes because their destructors write to it.
        std::vector<std::string> destroyed;
        Node parent("parent", 0);
        TracedNode* nodes[3];
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            nodes[i] = new TracedNode(names[i], &destroyed);
            parent.addChild(nodes[i]);
        }
        PCSNode* victim = PCSNode::getNodeFromTree(&parent, c.victim);
        // x2 is linked after x1 and so becomes the victim's first child, which puts x2a below x2.
        victim->addChild(new TracedNode("x1", &destroyed));
        victim->addChild(new TracedNode("x2", &destroyed));
        victim->getFirstChild()->addChild(new TracedNode("x2a", &destroyed));

        // The victim's memory is gone after this call, so the checks below use the name from the
        // case and not the pointer.
        PCSNode::deleteNodeAndChildrenFromTree(victim);
        EXPECT_EQ(childNames(&parent), c.remaining) << c.what;
        // x2 heads the list: its subtree, then x1's, then the list from its end.
        EXPECT_EQ(destroyed, (std::vector<std::string>{"x2a", "x1", "x2", c.victim})) << c.what;

        destroyed.clear();
        // Each deletion moves the next sibling to the front, so the loop ends when the list is
        // empty. The two children that survived account for the two entries.
        while (parent.getFirstChild())
            PCSNode::deleteNodeAndChildrenFromTree(parent.getFirstChild());
        EXPECT_EQ(destroyed.size(), 2u) << c.what;
    }
}

// B is taken from the middle of C, B, A while it has children of its own. C must then point to A,
// and X and Y lose both their parent and the link between them.
TEST(SceneGraphTest, DetachingLeavesTheParentsListWholeAndTheChildrenAsRoots)
{
    Node parent("parent", 0), a("A", 1), b("B", 2), c("C", 3), x("X", 4), y("Y", 5);
    parent.addChild(&a);
    parent.addChild(&b);
    parent.addChild(&c);
    b.addChild(&x);
    b.addChild(&y);

    b.detachFromTree();

    EXPECT_EQ(childNames(&parent), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(b.getParent(), nullptr);
    EXPECT_EQ(b.getNextSibling(), nullptr);
    EXPECT_EQ(b.getFirstChild(), nullptr);
    for (const PCSNode* child : {&x, &y}) {
        EXPECT_EQ(child->getParent(), nullptr);
        EXPECT_EQ(child->getNextSibling(), nullptr);
    }
    // A name search from a former child no longer wanders into its siblings.
    EXPECT_EQ(PCSNode::getNodeFromTree(&y, "X"), nullptr);
}

TEST(SceneGraphTest, SceneGraphOwnsItsRootAndEverythingUnderIt)
{
    // Lives outside the inner block, as the graph's destructor fills it at the closing brace.
    std::vector<std::string> destroyed;
    {
        SceneGraph graph;
        EXPECT_STREQ(graph.getName(), "Scene_Graph");
        EXPECT_STREQ(graph.getRoot()->getName(), "Root");
        EXPECT_EQ(graph.getRoot()->getId(), -1);
        auto* top = new TracedNode("top", &destroyed);
        graph.getRoot()->addChild(top);
        top->addChild(new TracedNode("below", &destroyed));
        graph.getRoot()->addChild(new TracedNode("other", &destroyed));
    }
    // "other" heads the root's list: subtrees first, then the list from its end.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"below", "top", "other"}));
}

TEST(SceneGraphTest, OverlongNamesAreCutNotFatal)
{
    // 47 characters is the longest node name that is kept whole.
    const std::string longest(47, 'n');
    Node node(longest, 0);
    EXPECT_EQ(node.getName(), longest);

    testing::internal::CaptureStderr();
    // 52 characters are given; the last five are cut and an error is logged.
    node.setName(std::string(47, 'a') + "bcdef");
    SceneGraph graph;
    // A graph's own name has a shorter limit than a node's: of 30 characters, 27 stay.
    graph.setName(std::string(30, 'g'));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(node.getName(), std::string(47, 'a'));
    EXPECT_EQ(graph.getName(), std::string(27, 'g'));
    EXPECT_NE(log.find("ERROR"), std::string::npos);

    graph.setName("Widgets");
    EXPECT_STREQ(graph.getName(), "Widgets");
    // Names are compared over their first 47 characters.
    graph.getRoot()->addChild(new Node(std::string(47, 'z'), 1));
    // The search text has 51 characters, but its first 47 equal the stored name, so the node is
    // found.
    EXPECT_NE(graph.getNodeByName(std::string(47, 'z') + "tail"), nullptr);
}

// The inherited constructors take a name and an id. The override ignores its batch and just counts
// the calls.
class CountingDrawable : public Torvane::DrawableNode {
public:
    using DrawableNode::DrawableNode;
    void draw(Torvane::SpriteBatch*) override { ++draws; }
    int draws = 0;
};

// The layer starts at 0, may be negative, and goes along in both copy construction and assignment.
TEST(SceneGraphTest, DrawableNodesCarryTheirLayerThroughCopies)
{
    CountingDrawable node("drawable", 4);
    EXPECT_EQ(node.getLayer(), 0);
    node.setLayer(-3);
    CountingDrawable copy(node);
    EXPECT_EQ(copy.getLayer(), -3);
    CountingDrawable assigned("other", 5);
    assigned = node;
    EXPECT_EQ(assigned.getLayer(), -3);
    // Assignment brings the layer over but leaves the target its own name.
    EXPECT_STREQ(assigned.getName(), "other");
}

} // namespace
