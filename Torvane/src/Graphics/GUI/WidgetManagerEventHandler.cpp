/*
 * Default event and focus callbacks do nothing, so a handler may ignore either.
 */
#include "Graphics/GUI/WidgetManagerEventHandler.h"

namespace Torvane {

void WidgetManagerEventHandler::handleEvent(int, const Widget::WidgetActionRet&, Widget*) {}

void WidgetManagerEventHandler::handleFocus(Widget*, FocusEvent) {}

} // namespace Torvane
