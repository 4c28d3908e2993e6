/*
 * Turns a WidgetType value into a concrete widget object, and copies one widget onto another of
 * the same kind. Both jobs are a switch over the type, because a Widget pointer alone does not
 * tell the compiler which derived constructor or assignment to use. The two switches list the same
 * kinds and must stay in step: a kind that can be created but has no copy case would be left
 * unchanged by copySettings. Two types have no class here, so create gives null for them and
 * copySettings does nothing.
 */
#include "Graphics/GUI/WidgetFactory.h"

#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_ClassicControls.h"
#include "Graphics/GUI/Widget_ColorPicker.h"
#include "Graphics/GUI/Widget_FingerCatcher.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_IconList.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_MovingTextBox.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/GUI/Widget_SlideWheel.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/GUI/Widget_Spinner.h"
#include "Graphics/GUI/Widget_TimedButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Utilities/Assert.h"

namespace Torvane {

namespace {

// Assigns through Kind references, so that Kind's own assignment operator runs and decides what is
// copied. Assigning through the Widget pointers would select Widget's operator and leave out the
// fields Kind adds. Both static_casts are unchecked: the two objects must really be of type Kind,
// which copySettings settles from mWidgetType before it gets here.
template <typename Kind>
void assignAs(Widget* target, const Widget* source)
{
    *static_cast<Kind*>(target) = *static_cast<const Kind*>(source);
}

} // namespace

Widget* WidgetFactory::create(WidgetType type, int id, const Vector2& position, const Vector2& size)
{
    // Each object comes from plain new and is handed over as a raw pointer, so it belongs to the
    // caller. There is no default label, which lets a compiler with switch warnings point out a
    // new enumerator that was not given a case.
    switch (type) {
    case WT_CLASSIC_CONTROLS:
        return new Widget_ClassicControls(id, position, size);
    case WT_PUSH_BUTTON:
        return new Widget_PushButton(id, position, size);
    case WT_TIMED_BUTTON:
        return new Widget_TimedButton(id, position, size);
    case WT_SPINNER:
        return new Widget_Spinner(id, position, size);
    case WT_COLOR_PICKER:
        return new Widget_ColorPicker(id, position, size);
    case WT_ICON_LIST:
        return new Widget_IconList(id, position, size);
    case WT_CANVAS:
        return new Widget_Canvas(id, position, size);
    case WT_TOGGLE:
        return new Widget_Toggle(id, position, size);
    case WT_SLIDER:
        return new Widget_Slider(id, position, size);
    case WT_LABEL:
        return new Widget_Label(id, position, size);
    case WT_PROGRESS_BAR:
        return new Widget_ProgressBar(id, position, size);
    case WT_MOVING_TEXT_BOX:
        return new Widget_MovingTextBox(id, position, size);
    case WT_SLIDEWHEEL:
        return new Widget_SlideWheel(id, position, size);
    case WT_SCROLLABLE_SET:
        return new Widget_ScrollableSet(id, position, size);
    case WT_SCROLLABLE_GROUP:
        return new Widget_ScrollableGroup(id, position, size);
    case WT_GROUP:
        return new Widget_Group(id, position, size);
    case WT_FINGER_CATCHER:
        return new Widget_FingerCatcher(id, position, size);
    case WT_MANIPULATOR:
    case WT_NUMBER_SPINNER:
        break;
    }
    // Reached by the two types above and by a value outside the enum, so callers have to test for
    // null.
    return nullptr;
}

void WidgetFactory::copySettings(Widget* target, const Widget* source)
{
    // The switch looks at the target's type only; the source is cast to the same class on the
    // strength of this equality.
    TORVANE_ASSERT("Torvane/src/Graphics/GUI/WidgetFactory", target->mWidgetType == source->mWidgetType);
    switch (target->mWidgetType) {
    case WT_CLASSIC_CONTROLS:
        return assignAs<Widget_ClassicControls>(target, source);
    case WT_PUSH_BUTTON:
        return assignAs<Widget_PushButton>(target, source);
    case WT_TIMED_BUTTON:
        return assignAs<Widget_TimedButton>(target, source);
    case WT_SPINNER:
        return assignAs<Widget_Spinner>(target, source);
    case WT_COLOR_PICKER:
        return assignAs<Widget_ColorPicker>(target, source);
    case WT_ICON_LIST:
        return assignAs<Widget_IconList>(target, source);
    case WT_CANVAS:
        return assignAs<Widget_Canvas>(target, source);
    case WT_TOGGLE:
        return assignAs<Widget_Toggle>(target, source);
    case WT_SLIDER:
        return assignAs<Widget_Slider>(target, source);
    case WT_LABEL:
        return assignAs<Widget_Label>(target, source);
    case WT_PROGRESS_BAR:
        return assignAs<Widget_ProgressBar>(target, source);
    case WT_MOVING_TEXT_BOX:
        return assignAs<Widget_MovingTextBox>(target, source);
    case WT_SLIDEWHEEL:
        return assignAs<Widget_SlideWheel>(target, source);
    case WT_SCROLLABLE_SET:
        return assignAs<Widget_ScrollableSet>(target, source);
    case WT_SCROLLABLE_GROUP:
        return assignAs<Widget_ScrollableGroup>(target, source);
    case WT_GROUP:
        return assignAs<Widget_Group>(target, source);
    case WT_FINGER_CATCHER:
        return assignAs<Widget_FingerCatcher>(target, source);
    case WT_MANIPULATOR:
    case WT_NUMBER_SPINNER:
        break;
    }
}

} // namespace Torvane
