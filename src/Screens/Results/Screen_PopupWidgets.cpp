/*
 * Small helpers that read and change a popup's widgets by id and shape its animation progress. The
 * setters look the widget up through mWidgetMgr and skip quietly when it is absent or of a kind
 * they do not handle, so a layout lacking an id needs no check by the caller.
 */
#include "Screens/Results/Screen_Popup.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"

namespace Rururuvo {

// Without a curve the progress passes through unchanged, which makes the motion linear.
float Screen_Popup::_ease(float x) const
{
    return mEaseInOutCurve ? mEaseInOutCurve->evaluate(x) : x;
}

float Screen_Popup::_bounce(float x) const
{
    return mBounceFadeCurve ? mBounceFadeCurve->evaluate(x) : x;
}

Torvane::Widget* Screen_Popup::_widget(int id) const
{
    return mWidgetMgr->getWidget(id);
}

// Null for a missing widget and also for one that is not a label.
Torvane::Widget_Label* Screen_Popup::_label(int id) const
{
    return dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(id));
}

void Screen_Popup::_show(int id)
{
    if (Torvane::Widget* widget = _widget(id))
        widget->mVisible = true;
}

void Screen_Popup::_hide(int id)
{
    if (Torvane::Widget* widget = _widget(id))
        widget->mVisible = false;
}

// c is not clamped: from x 0 to x 200, 0.25 gives 50 and 1.1 overshoots to 220.
void Screen_Popup::_slide(int id, const Torvane::Vector2& from, const Torvane::Vector2& to, float c)
{
    if (Torvane::Widget* widget = _widget(id))
        widget->setLocalPosition(from + (to - from) * c);
}

// A label takes the colour as its background, a push button as its own colour.
void Screen_Popup::_setColor(int id, const Torvane::Color& color)
{
    Torvane::Widget* widget = _widget(id);
    if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget))
        label->mBGColor = color;
    else if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget))
        button->mColor = color;
}

void Screen_Popup::_setTextColor(int id, const Torvane::Color& color)
{
    Torvane::Widget* widget = _widget(id);
    if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget))
        label->mTextColor = color;
    else if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget))
        button->mTextColor = color;
}

void Screen_Popup::_setText(int id, const std::string& text)
{
    if (Torvane::Widget_Label* label = _label(id))
        label->setText(text);
}

Torvane::Vector2 Screen_Popup::_localPosition(int id) const
{
    Torvane::Widget* widget = _widget(id);
    return widget ? widget->getLocalPosition() : Torvane::Vector2();
}

} // namespace Rururuvo
