/*
 * Tests reading XML from memory, walking it with iterators and moving property lists in and out of
 * it. A document is parsed against an expected root name, and one that is malformed, too large,
 * differently rooted or that declares an entity reports itself as not loaded, which tests check
 * before walking it. Iterators point at nodes of the document, so the document is kept alive while
 * they are used. The fixture silences the log; tests that check messages lower the threshold
 * again, and TearDown restores it.
 */
#include "IO/XML/XML.h"
#include "IO/XML/XMLDocument.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <string>
#include <vector>

using Torvane::Property;
using Torvane::PropertyList;
using Torvane::XMLDocument;

namespace {

class XMLDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    }
    void TearDown() override { Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity; }

    // The parser gets a private, unterminated copy, as a file read delivers it.
    static std::unique_ptr<XMLDocument> parse(const std::string& text, const std::string& root)
    {
        // The copy is gone when this function returns, so the document must not refer to these
        // bytes after its construction.
        std::vector<char> bytes(text.begin(), text.end());
        return std::make_unique<XMLDocument>(bytes.data(), bytes.size(), root);
    }

    static std::vector<std::string> names(XMLDocument::Iterator it)
    {
        std::vector<std::string> seen;
        for (; it.isValid(); ++it)
            seen.push_back(it.getNodeName());
        return seen;
    }

    static std::string attribute(const XMLDocument::Iterator& it, const char* name)
    {
        // Comes back unchanged when the attribute is missing, which keeps that case apart from an
        // attribute with an empty value.
        Property value("absent");
        it.getAttribute(name, value);
        return value.asString();
    }

    int32_t mSavedSeverity = 0;
};

TEST_F(XMLDocumentTest, KeepsOnlyADocumentWithTheExpectedRoot)
{
    // The root name is compared with regard to case, and a well-formed document with another root
    // counts as not loaded, just like a broken one.
    const struct {
        std::string text;
        const char* root;
        bool loaded;
    } cases[] = {
        {"<Emitter rate=\"3\"/>", "Emitter", true},
        {"<?xml version=\"1.0\"?>\n<Emitter><a/></Emitter>", "Emitter", true},
        {"<Emitter/>", "emitter", false},
        {"<Emitter/>", "Sprite", false},
        {"<Emitter><a></Emitter>", "Emitter", false},
        {"not xml at all", "Emitter", false},
        {"", "Emitter", false},
    };
    for (const auto& c : cases) {
        auto doc = parse(c.text, c.root);
        EXPECT_EQ(doc->isLoaded(), c.loaded) << c.text;
    }
}

TEST_F(XMLDocumentTest, RefusesOversizedDocuments)
{
    // Built of elements of 1 MB each: libxml2's own limits stay out of the way.
    const std::string element = "<a v=\"" + std::string(1024 * 1024, 'x') + "\"/>";
    std::string text = "<r>";
    // The 4 bytes set aside are the length of the closing tag.
    while (text.size() + element.size() + 4 <= Torvane::XML::MAX_DOCUMENT_SIZE)
        text += element;
    text += "<b/>";
    // Spaces fill the text up to exactly the limit, again leaving 4 bytes for the closing tag.
    text.append(Torvane::XML::MAX_DOCUMENT_SIZE - text.size() - 4, ' ');
    text += "</r>";
    ASSERT_EQ(text.size(), Torvane::XML::MAX_DOCUMENT_SIZE);
    EXPECT_TRUE(parse(text, "r")->isLoaded());
    // Position 3 is just after the opening tag, so the extra space keeps the document well formed.
    // It is now one byte over the limit, and only its size can be the reason for the refusal.
    text.insert(3, " ");
    EXPECT_FALSE(parse(text, "r")->isLoaded());
}

TEST_F(XMLDocumentTest, RefusesEveryEntityDeclarationAndNamesTheFile)
{
    // One 100 KB internal entity referenced 20,000 times in one attribute:
    // were it loaded, every read of that attribute would expand 2 GB.
    std::string fanOut = "<!DOCTYPE r [<!ENTITY e \"" + std::string(100 * 1024, 'x') + "\">]>\n<r a=\"";
    for (int i = 0; i < 20000; ++i)
        fanOut += "&e;";
    fanOut += "\"/>";
    // Each level refers three times to the one below it, so l9 would expand to 3^9 = 19683 copies
    // of lol, or 59049 characters.
    std::string laughs = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + std::string("&l") + std::to_string(i - 1) + ";" +
                  "&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";\">";
    laughs += "]>\n<r>&l9;</r>";
    // The third case points an external entity at this file, whose content must not get into a
    // document.
    const std::string secretPath = std::string(TEST_FIXTURES_DIR) + "/content/secret.txt";
    // The last two cases never use their entity, one being a parameter entity and one a general
    // entity: the declaration alone is enough for refusal.
    const std::string cases[] = {
        fanOut,
        laughs,
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secretPath + "\">]>\n<r><v>&x;</v></r>",
        "<!DOCTYPE r [<!ENTITY % p \"<!ELEMENT r ANY>\">]>\n<r/>",
        "<!DOCTYPE r [<!ENTITY unused \"x\">]>\n<r/>",
    };
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    for (const std::string& text : cases) {
        std::vector<char> bytes(text.begin(), text.end());
        testing::internal::CaptureStderr();
        XMLDocument doc(bytes.data(), bytes.size(), "r", "/Levels/hostile.xml");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(doc.isLoaded()) << text.substr(0, 80);
        EXPECT_NE(log.find("/Levels/hostile.xml"), std::string::npos) << log;
        // The word is also part of the path in the third case, so the message may not repeat the
        // declaration either.
        EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    }
}

TEST_F(XMLDocumentTest, DocumentsWithADoctypeButNoEntitiesLoad)
{
    // Element and attribute declarations are accepted, unlike entities. Where an external DTD is
    // named, the document has to load without it.
    const char* const cases[] = {
        "<!DOCTYPE r>\n<r a=\"1\"/>",
        "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA #IMPLIED>]>\n<r a=\"1\"/>",
        "<!DOCTYPE r SYSTEM \"missing.dtd\">\n<r a=\"1\"/>",
        "<?xml version=\"1.0\"?><!DOCTYPE r PUBLIC \"-//x//y\" \"http://example.invalid/r.dtd\"><r a=\"1\"/>",
    };
    for (const char* text : cases) {
        auto doc = parse(text, "r");
        ASSERT_TRUE(doc->isLoaded()) << text;
        EXPECT_EQ(attribute(doc->getRootIterator(), "a"), "1") << text;
    }
}

TEST_F(XMLDocumentTest, ErrorsNameTheirFile)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
    // One case for each way to fail: broken markup, the wrong root and no bytes at all. Each
    // message must carry the name given to the constructor.
    const char* const cases[] = {"<r><a></r>", "<other/>", ""};
    for (const char* text : cases) {
        std::string bytes = text;
        testing::internal::CaptureStderr();
        // For the empty text, &bytes[0] points at the string's terminator, so a valid pointer goes
        // with size 0.
        XMLDocument doc(&bytes[0], bytes.size(), "r", "/Particles/spark.xml");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(doc.isLoaded());
        EXPECT_NE(log.find("/Particles/spark.xml"), std::string::npos) << text << ": " << log;
    }
}

TEST_F(XMLDocumentTest, IteratorsSkipTextButNotComments)
{
    auto doc = parse("<r>\n  <a/>\n  text\n  <!-- note -->\n  <b k=\"1\"><c/></b>\n</r>", "r");
    ASSERT_TRUE(doc->isLoaded());
    XMLDocument::Iterator root = doc->getRootIterator();
    EXPECT_EQ(root.getNodeName(), "r");
    // Text and white space between elements are passed over, but a comment is a stop of its own
    // under the name libxml2 gives it. A loop over children has to check names and cannot take
    // each node for an element.
    EXPECT_EQ(names(root.getChildIterator()), (std::vector<std::string>{"a", "comment", "b"}));
    EXPECT_FALSE(doc->getIteratorTo("c").getChildIterator().isValid());

    XMLDocument::Iterator it = root.getChildIterator();
    // The postfix form returns the old position and moves the iterator itself on.
    XMLDocument::Iterator before = it++;
    EXPECT_EQ(before.getNodeName(), "a");
    EXPECT_EQ(it.getNodeName(), "comment");
    // An iterator made without a node is invalid, and advancing it must leave it so instead of
    // following a null pointer.
    XMLDocument::Iterator ended;
    ended++;
    EXPECT_FALSE(ended.isValid());
}

TEST_F(XMLDocumentTest, NamedIteratorFollowsOneName)
{
    // The item named inner is a child of the second item, not of the root, so the walk over the
    // root's children passes it by.
    auto doc = parse("<r><item n=\"1\"/><other/><item n=\"2\"><item n=\"inner\"/></item><item n=\"3\"/></r>", "r");
    ASSERT_TRUE(doc->isLoaded());
    std::vector<std::string> seen;
    for (auto it = doc->getRootIterator().getChildNamedIterator("item"); it.isValid(); ++it)
        seen.push_back(attribute(it, "n"));
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
    auto none = doc->getRootIterator().getChildNamedIterator("missing");
    EXPECT_FALSE(none.isValid());
    // Both forms of increment are tried on an iterator that is already at its end.
    none++;
    ++none;
    EXPECT_FALSE(none.isValid());
}

TEST_F(XMLDocumentTest, NodeSearchIsDepthFirstBelowTheStart)
{
    // The first t in document order lies one level deeper than its sibling; a search level by
    // level would find the sibling first.
    auto doc = parse("<r><a><t id=\"deep\"/></a><t id=\"sibling\"/><r id=\"inner-root\"/></r>", "r");
    ASSERT_TRUE(doc->isLoaded());
    EXPECT_EQ(attribute(doc->getIteratorTo("t"), "id"), "deep");
    // The start node itself is never a match.
    EXPECT_EQ(attribute(doc->getIteratorTo("r"), "id"), "inner-root");
    EXPECT_FALSE(doc->getIteratorTo("nothing").isValid());
    // The only node below a is a t, so a search for a that starts at a itself gives null.
    EXPECT_EQ(Torvane::XML::getNode(doc->getIteratorTo("a").getNode(), "a"), nullptr);
}

TEST_F(XMLDocumentTest, Attributes)
{
    auto doc = parse("<r first=\"1\" empty=\"\" last=\"a &amp; b\"/>", "r");
    ASSERT_TRUE(doc->isLoaded());
    std::vector<std::pair<std::string, std::string>> seen;
    // Attributes come in document order, an empty one included, and their values are strings with
    // references resolved, so &amp; arrives as a plain ampersand.
    for (XMLDocument::AttributeIterator it(doc->getRootIterator().getNode()); it.isValid(); ++it) {
        EXPECT_EQ(it.getValue().getType(), Torvane::PT_STRING);
        seen.emplace_back(it.getName(), it.getValue().asString());
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"first", "1"}, {"empty", ""}, {"last", "a & b"}}));

    // Starts as an int to show both outcomes: a missing attribute changes neither type nor value,
    // while one that is found replaces both and leaves a string.
    Property untouched(7);
    EXPECT_FALSE(doc->getRootIterator().getAttribute("missing", untouched));
    EXPECT_EQ(untouched.getType(), Torvane::PT_INT);
    EXPECT_EQ(untouched.asInt(), 7);
    EXPECT_TRUE(doc->getRootIterator().getAttribute("first", untouched));
    EXPECT_EQ(untouched.getType(), Torvane::PT_STRING);
}

TEST_F(XMLDocumentTest, ParseBool)
{
    // Only three spellings each of true and yes count: lower case, capitalised and upper case.
    // Other mixtures, digits and trailing spaces are false, and so is a missing attribute.
    const std::pair<const char*, bool> cases[] = {
        {"true", true}, {"True", true}, {"TRUE", true}, {"yes", true}, {"Yes", true}, {"YES", true},
        {"1", false},   {"yEs", false}, {"", false},    {"true ", false},
    };
    for (const auto& c : cases) {
        auto doc = parse(std::string("<r v=\"") + c.first + "\"/>", "r");
        ASSERT_TRUE(doc->isLoaded());
        EXPECT_EQ(Torvane::XML::parseBool(doc->getRootIterator().getNode(), "v"), c.second) << c.first;
        EXPECT_FALSE(Torvane::XML::parseBool(doc->getRootIterator().getNode(), "missing"));
    }
}

TEST_F(XMLDocumentTest, ParsePropertyList)
{
    auto doc = parse("<r><Properties>"
                     "<Property name=\"speed\" value=\"1\"/>"
                     "<Other name=\"ignored\" value=\"x\"/>"
                     "<Property name=\"speed\" value=\"2.5\"/>"
                     "<Property value=\"no name\"/>"
                     "<Property name=\"novalue\"/>"
                     "<Property name=\"tint\" value=\"1 2 3 4\"/>"
                     "</Properties></r>",
                     "r");
    ASSERT_TRUE(doc->isLoaded());
    PropertyList list;
    // Present before the parse, to show that entries are added to the list and that it is not
    // cleared first.
    list.setValueForKey("kept", Property(3));
    Torvane::XML::parsePropertyList(doc->getIteratorTo("Properties").getNode(), list);

    // The three are kept, speed and tint. The later speed replaces the earlier one, and an element
    // with another tag, without a name or without a value adds nothing.
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list["speed"].asString(), "2.5");
    // Parsed values are stored as strings and converted when asked for, as the colour on the next
    // line is.
    EXPECT_EQ(list["speed"].getType(), Torvane::PT_STRING);
    EXPECT_EQ(list["tint"].asColor(), Torvane::Color(1, 2, 3, 4));
    EXPECT_EQ(list["kept"].asInt(), 3);
}

TEST_F(XMLDocumentTest, PropertyListRoundTrip)
{
    PropertyList list;
    list.setValueForKey("b", Property(2.5f));
    list.setValueForKey("a", Property(std::string("<tag> & \"quotes\" 'single'")));
    list.setValueForKey("B", Property(Torvane::Color(1, 2, 3, 4)));

    xmlDoc* out = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    // Once it is set as the root element, this node belongs to the document and is freed along
    // with it.
    xmlNode* root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("Level"));
    xmlDocSetRootElement(out, root);
    Torvane::XML::newPropertyList(root, list, "Properties");
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(out, &text, &size);
    const std::string written(reinterpret_cast<const char*>(text), size);
    // The dump is allocated by libxml2 and belongs to the caller, so it goes back through xmlFree,
    // after its bytes have been copied.
    xmlFree(text);
    xmlFreeDoc(out);

    auto doc = parse(written, "Level");
    ASSERT_TRUE(doc->isLoaded()) << written;
    std::vector<std::string> order;
    for (auto it = doc->getIteratorTo("Properties").getChildIterator(); it.isValid(); ++it)
        order.push_back(attribute(it, "name"));
    // The keys were added as b, a, B but are written in sorted order, where capitals come before
    // small letters. Names that differ only in case stay separate entries.
    EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "b"}));

    PropertyList back;
    Torvane::XML::parsePropertyList(doc->getIteratorTo("Properties").getNode(), back);
    ASSERT_EQ(back.size(), list.size());
    // Compared as strings, because the types are not carried over: the float and the colour come
    // back as text.
    for (const auto& entry : list)
        EXPECT_EQ(back[entry.first].asString(), entry.second.asString()) << entry.first;
}

} // namespace
