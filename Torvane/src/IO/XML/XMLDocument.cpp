/*
 * Owns a parsed libxml2 document and hands out cursors over its tree. The constructor parses a
 * memory buffer into the document and its root node, and the iterators then follow the links
 * between those nodes without copying them, so they must not be used after the XMLDocument is
 * destroyed. Plain iterators step over text nodes, named ones stop at nodes of one name, and
 * attribute iterators follow an element's property list. A null pointer marks the end of a walk.
 */
#include "IO/XML/XMLDocument.h"

#include "IO/XML/XML.h"
#include "Utilities/Assert.h"

#include <cstring>

namespace Torvane {

namespace {

const char* const kWhere = "Torvane/src/IO/XML/XMLDocument";

// White space between elements is text too; everything else counts.
xmlNode* skipText(xmlNode* node)
{
    // A node without a name ends the skip as well, so it stays visible to the caller.
    while (node != nullptr && node->name != nullptr && std::strcmp(reinterpret_cast<const char*>(node->name), "text") == 0)
        node = node->next;
    return node;
}

xmlNode* skipToName(xmlNode* node, const std::string& name)
{
    // Nameless nodes are passed over before the comparison, because comparing a std::string with a
    // null pointer is undefined.
    while (node != nullptr && (node->name == nullptr || name != reinterpret_cast<const char*>(node->name)))
        node = node->next;
    return node;
}

} // namespace

// loadDocMemory fills mXMLDocument while mRootNode is being initialised. Members are initialised
// in declaration order, so mXMLDocument has to be declared first; otherwise its nullptr would
// overwrite the document.
XMLDocument::XMLDocument(char* buffer, unsigned long length, const std::string& rootName,
                         const std::string& fileName)
    : mXMLDocument(nullptr)
    , mRootNode(XML::loadDocMemory(buffer, length, rootName, mXMLDocument, fileName))
{
}

XMLDocument::~XMLDocument()
{
    // Freeing the document frees its nodes too, so mRootNode needs no release of its own.
    if (mXMLDocument)
        xmlFreeDoc(mXMLDocument);
}

XMLDocument::Iterator XMLDocument::getRootIterator() const
{
    TORVANE_ASSERT(kWhere, mXMLDocument);
    return Iterator(mRootNode);
}

XMLDocument::Iterator XMLDocument::getIteratorTo(const std::string& name) const
{
    TORVANE_ASSERT(kWhere, mXMLDocument);
    return Iterator(XML::getNode(mRootNode, name));
}

XMLDocument::Iterator::Iterator(xmlNode* node)
    : mCurrentNode(node)
{
}

std::string XMLDocument::Iterator::getNodeName() const
{
    TORVANE_ASSERT(kWhere, mCurrentNode);
    return mCurrentNode->name ? reinterpret_cast<const char*>(mCurrentNode->name) : "";
}

bool XMLDocument::Iterator::getAttribute(const std::string& name, Property& value) const
{
    TORVANE_ASSERT(kWhere, mCurrentNode);
    std::string text;
    // On false, value keeps what it held before.
    if (mCurrentNode->type != XML_ELEMENT_NODE || !XML::readAttribute(mCurrentNode, name.c_str(), text))
        return false;
    value.setValue(text);
    return true;
}

XMLDocument::Iterator XMLDocument::Iterator::getChildIterator() const
{
    TORVANE_ASSERT(kWhere, mCurrentNode);
    return Iterator(skipText(_children()));
}

XMLDocument::NamedIterator XMLDocument::Iterator::getChildNamedIterator(const std::string& name) const
{
    TORVANE_ASSERT(kWhere, mCurrentNode);
    // The search starts at the first child itself, since that may already be a match.
    return NamedIterator(skipToName(_children(), name), name);
}

xmlNode* XMLDocument::Iterator::_children() const
{
    // Only elements have children of their own; an entity reference's
    // children belong to its declaration.
    return mCurrentNode->type == XML_ELEMENT_NODE ? mCurrentNode->children : nullptr;
}

XMLDocument::Iterator& XMLDocument::Iterator::operator++()
{
    TORVANE_ASSERT(kWhere, mCurrentNode);
    mCurrentNode = skipText(mCurrentNode->next);
    return *this;
}

XMLDocument::Iterator XMLDocument::Iterator::operator++(int)
{
    Iterator before = *this;
    // At the end, postfix increment changes nothing, while the prefix form asserts.
    if (mCurrentNode)
        ++*this;
    return before;
}

XMLDocument::NamedIterator::NamedIterator(xmlNode* node, const std::string& name)
    : Iterator(node)
    , mName(name)
{
}

XMLDocument::NamedIterator& XMLDocument::NamedIterator::operator++()
{
    // Unlike the plain iterator, a named one may be advanced at its end and stays there.
    if (mCurrentNode)
        mCurrentNode = skipToName(mCurrentNode->next, mName);
    return *this;
}

XMLDocument::NamedIterator XMLDocument::NamedIterator::operator++(int)
{
    NamedIterator before = *this;
    ++*this;
    return before;
}

// A null node or one that is no element gives an iterator already at its end.
XMLDocument::AttributeIterator::AttributeIterator(xmlNode* element)
    : mCurrentAttribute(element && element->type == XML_ELEMENT_NODE ? element->properties : nullptr)
{
}

std::string XMLDocument::AttributeIterator::getName() const
{
    TORVANE_ASSERT(kWhere, mCurrentAttribute);
    return reinterpret_cast<const char*>(mCurrentAttribute->name);
}

Property XMLDocument::AttributeIterator::getValue() const
{
    TORVANE_ASSERT(kWhere, mCurrentAttribute);
    // libxml2 allocates this string, with entities replaced by their text, so it is copied and
    // then released with xmlFree. A null result reads as an empty value.
    xmlChar* text = xmlNodeListGetString(mCurrentAttribute->doc, mCurrentAttribute->children, 1);
    const std::string value = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return Property(value);
}

XMLDocument::AttributeIterator& XMLDocument::AttributeIterator::operator++()
{
    TORVANE_ASSERT(kWhere, mCurrentAttribute);
    mCurrentAttribute = mCurrentAttribute->next;
    return *this;
}

} // namespace Torvane
