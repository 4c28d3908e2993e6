// Parses arbitrary bytes as a content XML file and walks everything the
// engine's readers can reach: iterators, attributes, node search, property lists.
#include "IO/XML/XML.h"
#include "IO/XML/XMLDocument.h"
#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void walk(const Torvane::XMLDocument::Iterator& element, int depth)
{
    for (Torvane::XMLDocument::Iterator it = element; it.isValid(); ++it) {
        it.getNodeName();
        for (Torvane::XMLDocument::AttributeIterator attribute(it.getNode()); attribute.isValid(); ++attribute) {
            attribute.getName();
            attribute.getValue().asColor();
        }
        Torvane::Property value;
        it.getAttribute("name", value);
        Torvane::XML::parseBool(it.getNode(), "visible");
        Torvane::PropertyList list;
        Torvane::XML::parsePropertyList(it.getNode(), list);
        for (auto named = it.getChildNamedIterator("Property"); named.isValid(); ++named)
            named.getAttribute("value", value);
        if (depth < 64)
            walk(it.getChildIterator(), depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy without a terminator, as a file read hands it over.
    std::vector<char> buffer(data, data + size);
    Torvane::XMLDocument doc(buffer.data(), buffer.size(), "root");
    if (!doc.isLoaded())
        return 0;
    walk(doc.getRootIterator(), 0);
    doc.getIteratorTo("Property");
    doc.getIteratorTo("text");
    return 0;
}
