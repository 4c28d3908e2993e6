#pragma once

#include "Utilities/PropertyList.h"

#include <libxml/tree.h>

#include <string>

namespace Torvane {
namespace XML {

// Documents above this size are refused unparsed.
constexpr unsigned long MAX_DOCUMENT_SIZE = 16ul * 1024ul * 1024ul;

// Parses with network access, external entities and libxml2's own error
// printing off; refuses (logs with the file name, returns null) documents
// above the size cap, documents whose DTD declares any entity, and text that
// is not well-formed.
xmlDoc* readDocMemory(const char* buffer, unsigned long length, const std::string& fileName = std::string());

// Parses as readDocMemory does. Returns the root when its name is rootName
// (doc then owns the tree, free it with xmlFreeDoc); otherwise logs why with
// the file name, sets doc to null and returns null.
xmlNode* loadDocMemory(char* buffer, unsigned long length, std::string rootName, xmlDoc*& doc,
                       const std::string& fileName = std::string());
// The same without a log line: why the text was refused goes to failure, for
// a reader that reports the file once with its own verdict.
xmlNode* loadDocMemory(char* buffer, unsigned long length, std::string rootName, xmlDoc*& doc,
                       const std::string& fileName, std::string& failure);

// "true", "True", "TRUE", "yes", "Yes", "YES"; anything else, or no attribute, is false.
bool parseBool(xmlNode* node, const char* attribute);

// Each child <Property name="..." value="..."/> becomes a string property;
// later duplicates win, entries not named in the XML stay. Gives the number
// of Property elements skipped for want of a name or a value.
int parsePropertyList(xmlNode* node, PropertyList& list);

// Appends <elementName> with one <Property> child per entry, in key order.
void newPropertyList(xmlNode* parent, const PropertyList& list, std::string elementName);

// An element node of that name.
bool isElement(const xmlNode* node, const char* name);

// The attribute's text; false (value untouched) when it is absent.
bool readAttribute(xmlNode* node, const char* name, std::string& value);

// The first node below node (not node itself) with that name, depth first:
// a node's children before its following siblings. Null when there is none.
xmlNode* getNode(xmlNode* node, const std::string& name);

} // namespace XML
} // namespace Torvane
