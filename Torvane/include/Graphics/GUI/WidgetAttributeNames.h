#pragma once

#include "Graphics/GUI/WidgetTypes.h"

#include <string>

namespace Torvane {

// The attributes a layout-file entry may carry for each widget kind, so that
// misspelt or foreign attributes are reported instead of silently ignored.
class WidgetAttributeNames {
public:
    // Entry ("Widget" or "WidgetPrototype"), size, position and base
    // attributes, then the kind's own.
    static bool isKnown(WidgetType type, bool prototype, const std::string& name);
};

} // namespace Torvane
