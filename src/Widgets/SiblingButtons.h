#pragma once

#include <vector>

namespace Torvane {
class Widget_PushButton;
}

namespace Rururuvo {

// Buttons that stand side by side read as one set: each shrinks its words to
// fit itself, and the set then shows them at the smallest of those sizes, so
// a short word does not stand out larger than its neighbour's long one.
class SiblingButtons {
public:
    SiblingButtons() = delete;

    // Null entries and buttons without words are passed over.
    static void shareTextScale(const std::vector<Torvane::Widget_PushButton*>& buttons);
};

} // namespace Rururuvo
