#pragma once

#include "Math/Vector2.h"

#include <string>
#include <vector>

namespace Torvane {
class BitmapFont;
class Widget_Label;
} // namespace Torvane

namespace Rururuvo {

// Captions that stand side by side read as one set: each text is wrapped
// inside its own box, all at the one scale at which every one of them fits,
// so a short caption does not stand out larger than its neighbour's long one.
class SiblingLabels {
public:
    SiblingLabels() = delete;

    struct Caption {
        Torvane::Widget_Label* label;
        std::string text;
        Torvane::Vector2 box;
    };

    // Sets every caption's wrapped text and the shared scale, at most
    // `scale`, and returns that scale. Null labels are passed over.
    static float fitAtOneScale(const Torvane::BitmapFont& font, const std::vector<Caption>& captions, float scale);
};

} // namespace Rururuvo
