#pragma once

#include "Graphics/GUI/WidgetTypes.h"
#include "Math/Vector2.h"

#include <libxml/tree.h>

#include <map>
#include <string>
#include <vector>

namespace Torvane {

class Widget;
class WidgetAttributeReader;
class WidgetManager;

// Builds widgets from the files of one layout chain, deepest base layout
// first, into one or more widget managers. Prototypes live as long as the
// loader, so later files of the chain can use those of earlier ones.
class WidgetLayoutLoader {
public:
    // Managers may be empty: prototypes are still read, widgets are not.
    explicit WidgetLayoutLoader(const std::vector<WidgetManager*>& managers);
    ~WidgetLayoutLoader();
    WidgetLayoutLoader(const WidgetLayoutLoader&) = delete;
    WidgetLayoutLoader& operator=(const WidgetLayoutLoader&) = delete;

    // False when the text is not well-formed XML with the root "Widgets".
    bool parseFile(const std::string& fileName, const std::string& text);

    // Whether the text is well-formed XML with the root "Widgets"; why not in
    // failure, nothing logged.
    static bool isLayout(const std::string& fileName, const std::string& text, std::string& failure);

    // The root's "baseLayoutFile" of a layout text; empty when it names none
    // or the text is not a layout.
    static std::string baseLayoutOf(const std::string& text);

    const std::map<std::string, Widget*>& getPrototypes() const { return mPrototypes; }

private:
    // The entry's kind; false (logged) when absent or unknown.
    bool _entryType(const WidgetAttributeReader& reader, WidgetType& type) const;
    void _checkAttributes(const WidgetAttributeReader& reader, WidgetType type, bool prototype) const;
    void _createAndUpdateWidgetPrototypes(xmlNode* root);
    void _loadWidget(const WidgetAttributeReader& reader, WidgetType type, WidgetManager* manager);
    Widget* _extractParent(const WidgetAttributeReader& reader, WidgetManager* manager) const;
    // A new widget for the manager, or null when the entry restyled an
    // existing one or was refused.
    Widget* _createBaseWidget(const WidgetAttributeReader& reader, Widget* parent, WidgetType type,
                              WidgetManager* manager);
    Widget* _createAndUpdateWidget(const WidgetAttributeReader& reader, Widget* parent, WidgetType type, int id,
                                   const Vector2& position, const Vector2& size, Widget* target);
    // The size the position rules align: the entry's, or the size an
    // existing widget keeps when the entry gives it none.
    static Vector2 _placedSize(const WidgetAttributeReader& reader, const Vector2& size, Widget* widget);
    // Moves and resizes an existing widget only where the entry says so.
    static void _applyPlacement(const WidgetAttributeReader& reader, Widget* widget, const Vector2& position,
                                const Vector2& size);
    void _copyFromPrototype(const WidgetAttributeReader& reader, Widget* widget, Widget* prototype, Widget* parent);

    std::vector<WidgetManager*> mManagers;
    std::map<std::string, Widget*> mPrototypes;
    // Prefix of the texture names of the file being parsed.
    std::string mTexturePath;
    std::string mFileName;
};

} // namespace Torvane
