#pragma once

#include "Utilities/Property.h"

#include <libxml/tree.h>

#include <string>

namespace Torvane {

// A parsed XML buffer with small forward iterators over its elements. The
// iterators skip text nodes (white space included) and must not outlive the
// document.
class XMLDocument {
public:
    class NamedIterator;

    class Iterator {
    public:
        explicit Iterator(xmlNode* node = nullptr);

        bool isValid() const { return mCurrentNode != nullptr; }
        xmlNode* getNode() const { return mCurrentNode; }

        std::string getNodeName() const;
        // False, leaving value untouched, when the element has no such attribute.
        bool getAttribute(const std::string& name, Property& value) const;
        Iterator getChildIterator() const;
        NamedIterator getChildNamedIterator(const std::string& name) const;

        Iterator& operator++();
        // Does nothing on an ended iterator.
        Iterator operator++(int);

    protected:
        xmlNode* _children() const;

        xmlNode* mCurrentNode;
    };

    // Follows the siblings that carry one element name.
    class NamedIterator : public Iterator {
    public:
        NamedIterator(xmlNode* node, const std::string& name);

        // Both do nothing on an ended iterator.
        NamedIterator& operator++();
        NamedIterator operator++(int);

    private:
        std::string mName;
    };

    class AttributeIterator {
    public:
        explicit AttributeIterator(xmlNode* element);

        bool isValid() const { return mCurrentAttribute != nullptr; }
        std::string getName() const;
        Property getValue() const;
        AttributeIterator& operator++();

    private:
        xmlAttr* mCurrentAttribute;
    };

    // The buffer is not kept. A wrong root name or unparsable text leaves the
    // document without a root (see isLoaded); the log names fileName.
    XMLDocument(char* buffer, unsigned long length, const std::string& rootName,
                const std::string& fileName = std::string());
    ~XMLDocument();
    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;

    bool isLoaded() const { return mRootNode != nullptr; }
    Iterator getRootIterator() const;
    // The first element below the root (never the root itself) with that name.
    Iterator getIteratorTo(const std::string& name) const;

private:
    xmlDoc* mXMLDocument;
    xmlNode* mRootNode;
};

} // namespace Torvane
