/*
 * Builds sets of push buttons with given text scales, passes them to shareTextScale and checks
 * that every button with words ends at the smallest of those scales. Each set starts with a null
 * pointer and ends with a wordless button, so both exceptions are exercised alongside the ordinary
 * buttons in every case.
 */
#include "Graphics/GUI/Widget_PushButton.h"
#include "Widgets/SiblingButtons.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Torvane::Vector2;
using Torvane::Widget_PushButton;

std::unique_ptr<Widget_PushButton> button(const char* text, float scale)
{
    auto made = std::make_unique<Widget_PushButton>(1, Vector2(0, 0), Vector2(100, 40));
    made->mText = text;
    made->mTextScale = scale;
    return made;
}

// A set shows its words at the size the longest of them needed; a button
// without words, and a missing one, take no part.
TEST(SiblingButtonsTest, TheSetTakesItsSmallestTextScale)
{
    const struct {
        std::vector<float> scales;
        float shared;
    } cases[] = {
        {{0.8f, 0.5f, 1.0f}, 0.5f},
        {{1.0f, 1.0f}, 1.0f},
        {{0.7f}, 0.7f},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<Widget_PushButton>> owned;
        std::vector<Widget_PushButton*> set{nullptr};
        for (float scale : c.scales) {
            owned.push_back(button("Words", scale));
            set.push_back(owned.back().get());
        }
        // At 0.1 this scale lies below those of all the cases, so it would drag the whole set down
        // if a wordless button were counted.
        owned.push_back(button("", 0.1f));
        set.push_back(owned.back().get());
        Rururuvo::SiblingButtons::shareTextScale(set);
        for (size_t i = 0; i + 1 < owned.size(); ++i)
            EXPECT_FLOAT_EQ(owned[i]->mTextScale, c.shared) << i;
        EXPECT_FLOAT_EQ(owned.back()->mTextScale, 0.1f) << "a button without words keeps its scale";
    }
    Rururuvo::SiblingButtons::shareTextScale({});
    Rururuvo::SiblingButtons::shareTextScale({nullptr});
}

} // namespace
