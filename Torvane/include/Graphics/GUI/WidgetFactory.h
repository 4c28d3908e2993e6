#pragma once

#include "Graphics/GUI/WidgetTypes.h"
#include "Math/Vector2.h"

namespace Torvane {

class Widget;

// Creates widgets by kind for layout files and copies prototypes into them.
class WidgetFactory {
public:
    // A new widget of the kind, or null for the kinds a layout cannot
    // create (WT_MANIPULATOR, WT_NUMBER_SPINNER, unknown values).
    static Widget* create(WidgetType type, int id, const Vector2& position, const Vector2& size);
    // Copies every setting of source, node and kind fields alike, into
    // target, which keeps its own name (its id). Both must be of one kind.
    static void copySettings(Widget* target, const Widget* source);
};

} // namespace Torvane
