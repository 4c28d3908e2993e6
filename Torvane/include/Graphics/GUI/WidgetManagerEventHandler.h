#pragma once

#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetTypes.h"

namespace Torvane {

// Implemented by every owner of a widget manager: receives the widgets'
// actions and the finger hand-overs (the game plays button sounds on these).
class WidgetManagerEventHandler {
public:
    virtual ~WidgetManagerEventHandler() = default;

    virtual void handleEvent(int widgetId, const Widget::WidgetActionRet& ret, Widget* widget);
    virtual void handleFocus(Widget* widget, FocusEvent event);
};

} // namespace Torvane
