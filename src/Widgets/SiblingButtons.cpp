/*
 * Works in two passes: the first finds the smallest mTextScale among the buttons with text, the
 * second writes it to those same buttons, so a scale is never raised.
 */
#include "Widgets/SiblingButtons.h"

#include "Graphics/GUI/Widget_PushButton.h"

#include <algorithm>

namespace Rururuvo {

void SiblingButtons::shareTextScale(const std::vector<Torvane::Widget_PushButton*>& buttons)
{
    float smallest = 0.0f;
    bool any = false;
    for (Torvane::Widget_PushButton* button : buttons) {
        if (!button || button->mText.empty())
            continue;
        // The first button found sets the value; the starting 0.0f would otherwise win against
        // every real scale.
        smallest = any ? std::min(smallest, button->mTextScale) : button->mTextScale;
        any = true;
    }
    if (!any)
        return;
    for (Torvane::Widget_PushButton* button : buttons)
        if (button && !button->mText.empty())
            button->mTextScale = smallest;
}

} // namespace Rururuvo
