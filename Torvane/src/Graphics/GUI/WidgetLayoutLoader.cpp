/*
 * Turns widget layout XML into live widgets in each of the loader's managers. parseFile opens the
 * text through LayoutDocument, makes a first pass over the root's children that builds or updates
 * prototypes, then a second that creates widgets or overrides existing ones. Both passes end in
 * _createAndUpdateWidget, where an element's own attributes act after anything copied from a
 * prototype. Prototypes last from one parseFile call to the next, so the order of files decides
 * what a later one can reuse or change. Entries that cannot be used are logged and skipped without
 * stopping the file.
 */
#include "Graphics/GUI/WidgetLayoutLoader.h"

#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetAttributeNames.h"
#include "Graphics/GUI/WidgetAttributeReader.h"
#include "Graphics/GUI/WidgetFactory.h"
#include "Graphics/GUI/WidgetKindReader.h"
#include "Graphics/GUI/WidgetManager.h"
#include "IO/XML/XML.h"
#include "Utilities/Logger.h"

#include <cstring>

namespace Torvane {

namespace {

const char* const kChannel = "Torvane";

bool isElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// An XML document parsed from text, freed with the object.
class LayoutDocument {
public:
    // Why a text is not a layout goes to failure, or to the log without one.
    LayoutDocument(const std::string& text, const std::string& fileName, std::string* failure = nullptr)
        : mBuffer(text.begin(), text.end()), mDoc(nullptr)
    {
        // The parser wants a buffer even for an empty file.
        mBuffer.push_back('\0');
        std::string why;
        // The added terminator is left out of the length. mDoc is handed over to be filled in,
        // while the returned root decides whether the text counts as a layout.
        mRoot = XML::loadDocMemory(mBuffer.data(), text.size(), "Widgets", mDoc, fileName, why);
        if (!mRoot && failure)
            *failure = why;
        else if (!mRoot)
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "WidgetHelper: %s is not a widget layout (%s)\n",
                           fileName.c_str(), why.c_str());
    }
    ~LayoutDocument()
    {
        // Tests the document rather than the root, so whatever was left in mDoc is freed even when
        // the text was refused.
        if (mDoc)
            xmlFreeDoc(mDoc);
    }
    // A copy would free the same document twice.
    LayoutDocument(const LayoutDocument&) = delete;
    LayoutDocument& operator=(const LayoutDocument&) = delete;

    xmlNode* root() const { return mRoot; }

    std::string attribute(const char* name) const
    {
        xmlChar* value = xmlGetProp(mRoot, reinterpret_cast<const xmlChar*>(name));
        if (value == nullptr)
            return std::string();
        // xmlGetProp returns an allocated copy, so the text is copied out before xmlFree releases
        // it.
        const std::string text(reinterpret_cast<const char*>(value));
        xmlFree(value);
        return text;
    }

private:
    std::vector<char> mBuffer;
    xmlDoc* mDoc;
    // Points into mDoc and is not freed by itself; null means the text was refused.
    xmlNode* mRoot;
};

} // namespace

WidgetLayoutLoader::WidgetLayoutLoader(const std::vector<WidgetManager*>& managers) : mManagers(managers) {}

// Prototypes are never handed to a manager, so the loader alone frees them.
WidgetLayoutLoader::~WidgetLayoutLoader()
{
    for (auto& prototype : mPrototypes)
        delete prototype.second;
}

std::string WidgetLayoutLoader::baseLayoutOf(const std::string& text)
{
    // Quiet: whoever parses the text reports a text that is no layout.
    std::string failure;
    LayoutDocument document(text, std::string(), &failure);
    return document.root() ? document.attribute("baseLayoutFile") : std::string();
}

bool WidgetLayoutLoader::isLayout(const std::string& fileName, const std::string& text, std::string& failure)
{
    LayoutDocument document(text, fileName, &failure);
    return document.root() != nullptr;
}

// Returns false only when the text is no layout. Entries skipped along the way still give true, so
// success does not mean that every widget was created.
bool WidgetLayoutLoader::parseFile(const std::string& fileName, const std::string& text)
{
    mFileName = fileName;
    LayoutDocument document(text, fileName);
    xmlNode* root = document.root();
    if (!root)
        return false;
    mTexturePath = document.attribute("texturePath");
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "root element: %s\n", reinterpret_cast<const char*>(root->name));
    // Prototypes are read over the whole file first, so a widget may name one that stands below
    // it. Parents get no such pass and must stand above their children.
    _createAndUpdateWidgetPrototypes(root);

    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "WidgetHelper loadWidgetsXML - parsing widgets\n");
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "node name: %s\n", reinterpret_cast<const char*>(child->name));
        if (!isElement(child, "Widget"))
            continue;
        const WidgetAttributeReader reader(child, mFileName, mTexturePath);
        WidgetType type;
        if (!_entryType(reader, type))
            continue;
        _checkAttributes(reader, type, false);
        // The element is read again for each manager, because the parent, the override target and
        // the resulting widget all belong to one manager.
        for (WidgetManager* manager : mManagers)
            _loadWidget(reader, type, manager);
    }
    return true;
}

bool WidgetLayoutLoader::_entryType(const WidgetAttributeReader& reader, WidgetType& type) const
{
    const char* element = reinterpret_cast<const char*>(reader.getElement()->name);
    const int line = reader.getElement()->line;
    if (!reader.has("type")) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "WidgetHelper: %s:%d: <%s> without a type skipped\n",
                       mFileName.c_str(), line, element);
        return false;
    }
    const std::string name = reader.parseString("type");
    if (!Widget::getWidgetTypeFromString(name, type)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "WidgetHelper: %s:%d: <%s> of unknown type \"%s\" skipped\n",
                       mFileName.c_str(), line, element, name.c_str());
        return false;
    }
    if (type == WT_MANIPULATOR) {
        Logger::printf(kChannel, Logger::SEVERITY_WARN, "WidgetHelper: %s:%d: <%s> of type %s creates no widget\n",
                       mFileName.c_str(), line, element, name.c_str());
        return false;
    }
    return true;
}

// Only reports, so an entry with a misspelt attribute still loads with the rest of its attributes.
void WidgetLayoutLoader::_checkAttributes(const WidgetAttributeReader& reader, WidgetType type, bool prototype) const
{
    for (xmlAttr* attribute = reader.getElement()->properties; attribute != nullptr; attribute = attribute->next) {
        const char* name = reinterpret_cast<const char*>(attribute->name);
        if (!WidgetAttributeNames::isKnown(type, prototype, name))
            reader.complain(name, "is not known for this widget kind, skipped");
    }
}

// A name seen before updates the stored prototype in place. A new name builds one, which may
// itself start from an earlier prototype through its prototype attribute. Widgets already created
// are not revisited.
void WidgetLayoutLoader::_createAndUpdateWidgetPrototypes(xmlNode* root)
{
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (!isElement(child, "WidgetPrototype"))
            continue;
        const WidgetAttributeReader reader(child, mFileName, mTexturePath);
        const std::string name = reader.parseString("name");
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Loading widget prototype: %s\n", name.c_str());
        WidgetType type;
        if (!_entryType(reader, type))
            continue;
        _checkAttributes(reader, type, true);

        Widget* existing = nullptr;
        auto stored = mPrototypes.find(name);
        if (stored != mPrototypes.end()) {
            existing = stored->second;
            // Another kind's reader must never run on it: the new kind replaces it.
            if (existing->mWidgetType != type) {
                Logger::printf(kChannel, Logger::SEVERITY_WARN,
                               "WidgetHelper: %s: prototype %s redefined with another type replaces the earlier one\n",
                               mFileName.c_str(), name.c_str());
                delete existing;
                // Dropped from the map along with the object, so that a failed creation below
                // cannot leave a dangling pointer under this name.
                mPrototypes.erase(stored);
                existing = nullptr;
            }
        }
        const Vector2 size = reader.parseSizeToScreen(nullptr);
        const Vector2 position = reader.parsePositionToScreen(nullptr, _placedSize(reader, size, existing));
        if (existing)
            _applyPlacement(reader, existing, position, size);
        // Prototypes take the id -1, outside the range from 0 up by which the loader looks widgets
        // up.
        Widget* prototype = _createAndUpdateWidget(reader, nullptr, type, -1, position, size, existing);
        if (prototype)
            mPrototypes[name] = prototype;
    }
}

// Picks the size that the position is computed with. When an existing widget of base size 80 by 40
// gets an element with pos but no size, 80 by 40 is used, since _applyPlacement will leave that
// size in place.
Vector2 WidgetLayoutLoader::_placedSize(const WidgetAttributeReader& reader, const Vector2& size, Widget* widget)
{
    return widget && !reader.has("size") ? widget->mBaseSize : size;
}

void WidgetLayoutLoader::_loadWidget(const WidgetAttributeReader& reader, WidgetType type, WidgetManager* manager)
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "WidgetHelper loadWidgetsXML - found widget\n");
    Widget* parent = _extractParent(reader, manager);
    Widget* widget = _createBaseWidget(reader, parent, type, manager);
    // Null covers a refused or failed entry and also an override, whose widget the manager already
    // holds and must not be given twice.
    if (!widget)
        return;
    // Negative priorities are raised to 0, so -3 and 0 rank alike.
    const int priority = reader.parseInt("priority");
    manager->addWidget(widget, priority < 0 ? 0 : priority);
}

// A negative id means no parent. An id that is not found also gives null after the error, so the
// child is still created, only without a parent.
Widget* WidgetLayoutLoader::_extractParent(const WidgetAttributeReader& reader, WidgetManager* manager) const
{
    const int id = reader.parseInt("parent");
    if (id < 0)
        return nullptr;
    Widget* parent = manager->getWidget(id);
    if (!parent)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "WidgetHelper: %s: Parent with id [%d] has not yet been loaded. Place parent entry above child "
                       "entry!\n",
                       mFileName.c_str(), id);
    return parent;
}

Widget* WidgetLayoutLoader::_createBaseWidget(const WidgetAttributeReader& reader, Widget* parent, WidgetType type,
                                              WidgetManager* manager)
{
    const int id = reader.parseInt("id");
    // An id the manager already knows makes the element an override. The types must match, because
    // the kind reader for the element's type then runs on the existing widget.
    Widget* target = id >= 0 ? manager->getWidget(id) : nullptr;
    if (target && target->mWidgetType != type) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "WidgetHelper: %s: Error: trying to override a widget using a different widget type!! (id %d)\n",
                       mFileName.c_str(), id);
        return nullptr;
    }
    const Vector2 size = reader.parseSizeToScreen(target);
    const Vector2 position = reader.parsePositionToScreen(parent, _placedSize(reader, size, target));
    if (target)
        _applyPlacement(reader, target, position, size);
    Widget* widget = _createAndUpdateWidget(reader, parent, type, id, position, size, target);
    // An override restyles a widget that is already in the manager.
    return target ? nullptr : widget;
}

// Gives null only when there is no target and the factory makes nothing. An override skips the
// prototype step, so a prototype named on it is not copied.
Widget* WidgetLayoutLoader::_createAndUpdateWidget(const WidgetAttributeReader& reader, Widget* parent,
                                                   WidgetType type, int id, const Vector2& position,
                                                   const Vector2& size, Widget* target)
{
    Widget* widget = target;
    if (!widget) {
        widget = WidgetFactory::create(type, id, position, size);
        if (!widget)
            return nullptr;
        // NONE is an ordinary key: a prototype defined under that name is tried for each new
        // widget that names no prototype. Its absence is not reported.
        const std::string name = reader.has("prototype") ? reader.parseString("prototype") : "NONE";
        auto prototype = mPrototypes.find(name);
        if (prototype != mPrototypes.end())
            _copyFromPrototype(reader, widget, prototype->second, parent);
        else if (reader.has("prototype"))
            reader.complain("prototype", "names no prototype defined so far");
    }
    // Runs last, so the element's own attributes win over values copied from the prototype.
    WidgetKindReader::apply(reader, widget, parent);
    return widget;
}

void WidgetLayoutLoader::_copyFromPrototype(const WidgetAttributeReader& reader, Widget* widget, Widget* prototype,
                                            Widget* parent)
{
    if (prototype->mWidgetType != widget->mWidgetType) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "Error! widget and its prototype are different types: %d is %d, prototype is %d\n",
                       widget->getWidgetNameAsInt(), widget->mWidgetType, prototype->mWidgetType);
        return;
    }
    WidgetFactory::copySettings(widget, prototype);
    // Size and position are worked out again from the widget as it stands after the copy, and
    // those the element states are then applied over the copied settings.
    const Vector2 size = reader.parseSizeToScreen(widget);
    const Vector2 position = reader.parsePositionToScreen(parent, _placedSize(reader, size, widget));
    _applyPlacement(reader, widget, position, size);
}

// Asks which attributes are present instead of looking at the values, so an override that states
// only a size keeps its position.
void WidgetLayoutLoader::_applyPlacement(const WidgetAttributeReader& reader, Widget* widget, const Vector2& position,
                                         const Vector2& size)
{
    if (reader.has("pos"))
        widget->setLocalPosition(position);
    if (reader.has("size"))
        widget->setBaseSize(size);
}

} // namespace Torvane
