/*
 * Fits the captions in rounds, at most eight: each text is wrapped at the current scale, and the
 * smallest scale that comes back is the start of the next round. The labels are written only after
 * the rounds, from the last wraps.
 */
#include "Widgets/SiblingLabels.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/LabelFit.h"

#include <algorithm>

namespace Rururuvo {

float SiblingLabels::fitAtOneScale(const Torvane::BitmapFont& font, const std::vector<Caption>& captions, float scale)
{
    // One entry per caption, null labels included, so both loops can use the same index.
    std::vector<std::string> wrapped(captions.size());
    // A smaller scale can wrap a text onto other lines that need smaller
    // still; a few rounds settle it.
    for (int round = 0; round < 8; ++round) {
        float shared = scale;
        for (size_t i = 0; i < captions.size(); ++i) {
            if (!captions[i].label)
                continue;
            float fitted = scale;
            wrapped[i] = Torvane::LabelFit::fit(font, fitted, captions[i].text, scale, captions[i].box);
            shared = std::min(shared, fitted);
        }
        // No text needed less than this round's scale, so the wraps just made belong to it.
        if (shared >= scale)
            break;
        scale = shared;
    }
    for (size_t i = 0; i < captions.size(); ++i) {
        Torvane::Widget_Label* label = captions[i].label;
        if (!label)
            continue;
        label->setText(wrapped[i]);
        label->mBaseTextScale = scale;
        label->mTextScale = scale;
        label->_setTextTopLeft();
    }
    return scale;
}

} // namespace Rururuvo
