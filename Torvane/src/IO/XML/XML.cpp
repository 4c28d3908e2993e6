#include "IO/XML/XML.h"

#include "Utilities/Logger.h"

#include <libxml/parser.h>

#include <cstring>
#include <vector>

namespace Torvane {
namespace XML {

namespace {

const char* const kChannel = "Torvane";

// Encoding and I/O errors bypass the parser options and print straight to
// standard error; a hostile file must not flood the console, and our own log
// line reports the failure.
void ignoreGenericError(void*, const char*, ...) {}

bool nameIs(const xmlNode* node, const char* name)
{
    return node->name != nullptr && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

void refuseEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

// Parses as readDocMemory describes; on a refusal, why (naming the file) in
// failure and null.
xmlDoc* parseDocument(const char* buffer, unsigned long length, const std::string& name, std::string& failure)
{
    if (buffer == nullptr || length > MAX_DOCUMENT_SIZE) {
        failure = "XML document " + name + " refused (" + std::to_string(length) + " bytes)";
        return nullptr;
    }
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) {
        failure = "XML document " + name + ": no parser";
        return nullptr;
    }
    // Content never declares entities, and an internal one referenced many
    // times costs quadratic work on every read of the attribute holding it:
    // the first declaration stops the parse before anything is expanded.
    context->sax->entityDecl = refuseEntityDeclaration;
    // No network and no external entities or DTDs: a content file must not
    // reach anything outside its own bytes. Our own log line reports failures.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
    xmlDoc* doc = xmlCtxtReadMemory(context, buffer, static_cast<int>(length), nullptr, nullptr, options);
    const bool entityRefused = context->errNo == XML_ERR_USER_STOP;
    xmlFreeParserCtxt(context);
    if (entityRefused) {
        if (doc)
            xmlFreeDoc(doc);
        failure = "XML document " + name + " refused: it declares an entity";
        return nullptr;
    }
    if (doc == nullptr)
        failure = "XML document " + name + " is not well-formed XML";
    return doc;
}

xmlNode* rootOf(xmlDoc*& doc, const std::string& rootName, const std::string& name, std::string& failure)
{
    xmlNode* root = xmlDocGetRootElement(doc);
    if (root == nullptr)
        failure = "no root element in XML " + name;
    else if (nameIs(root, rootName.c_str()))
        return root;
    else
        failure = "Xml file root(" + std::string(reinterpret_cast<const char*>(root->name)) + ") does not match '" +
                  rootName + "' in XML " + name;
    xmlFreeDoc(doc);
    doc = nullptr;
    return nullptr;
}

std::string displayName(const std::string& fileName)
{
    return fileName.empty() ? "(no file name)" : fileName;
}

void logFailure(const std::string& failure)
{
    Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR! %s\n", failure.c_str());
}

} // namespace

xmlDoc* readDocMemory(const char* buffer, unsigned long length, const std::string& fileName)
{
    std::string failure;
    xmlDoc* doc = parseDocument(buffer, length, displayName(fileName), failure);
    if (!doc)
        logFailure(failure);
    return doc;
}

xmlNode* loadDocMemory(char* buffer, unsigned long length, std::string rootName, xmlDoc*& doc,
                       const std::string& fileName)
{
    std::string failure;
    xmlNode* root = loadDocMemory(buffer, length, rootName, doc, fileName, failure);
    if (!root)
        logFailure(failure);
    return root;
}

xmlNode* loadDocMemory(char* buffer, unsigned long length, std::string rootName, xmlDoc*& doc,
                       const std::string& fileName, std::string& failure)
{
    doc = parseDocument(buffer, length, displayName(fileName), failure);
    if (doc == nullptr)
        return nullptr;
    return rootOf(doc, rootName, displayName(fileName), failure);
}

bool isElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

bool readAttribute(xmlNode* node, const char* name, std::string& value)
{
    xmlChar* text = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!text)
        return false;
    value = reinterpret_cast<const char*>(text);
    xmlFree(text);
    return true;
}

bool parseBool(xmlNode* node, const char* attribute)
{
    std::string text;
    if (!readAttribute(node, attribute, text))
        return false;
    static const char* const kTrue[] = {"true", "True", "TRUE", "yes", "Yes", "YES"};
    for (const char* word : kTrue) {
        if (text == word)
            return true;
    }
    return false;
}

int parsePropertyList(xmlNode* node, PropertyList& list)
{
    int skipped = 0;
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (!isElement(child, "Property"))
            continue;
        std::string name;
        std::string value;
        if (readAttribute(child, "name", name) && readAttribute(child, "value", value)) {
            list.setValueForKey(name, Property(value));
        } else {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                           "XML: Property element without name or value skipped (line %d)\n",
                           static_cast<int>(xmlGetLineNo(child)));
            ++skipped;
        }
    }
    return skipped;
}

void newPropertyList(xmlNode* parent, const PropertyList& list, std::string elementName)
{
    xmlNode* element = xmlNewChild(parent, nullptr, reinterpret_cast<const xmlChar*>(elementName.c_str()), nullptr);
    for (const auto& entry : list) {
        xmlNode* property = xmlNewChild(element, nullptr, reinterpret_cast<const xmlChar*>("Property"), nullptr);
        xmlNewProp(property, reinterpret_cast<const xmlChar*>("name"),
                   reinterpret_cast<const xmlChar*>(entry.first.c_str()));
        xmlNewProp(property, reinterpret_cast<const xmlChar*>("value"),
                   reinterpret_cast<const xmlChar*>(entry.second.asString().c_str()));
    }
}

xmlNode* getNode(xmlNode* node, const std::string& name)
{
    std::vector<xmlNode*> stack;
    if (node->children)
        stack.push_back(node->children);
    while (!stack.empty()) {
        xmlNode* current = stack.back();
        stack.pop_back();
        if (nameIs(current, name.c_str()))
            return current;
        if (current->next)
            stack.push_back(current->next);
        // Pushed last so it is visited first. Only elements are descended:
        // an entity reference's children belong to its declaration.
        if (current->children && current->type == XML_ELEMENT_NODE)
            stack.push_back(current->children);
    }
    return nullptr;
}

} // namespace XML
} // namespace Torvane
