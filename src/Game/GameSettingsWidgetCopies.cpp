/*
 * Builds list entries by copying a template label or button, and fits a label's text into its box.
 * Both copy methods check their input, clone the template, place the clone through placeCopy and
 * then replace only the textures and text they were given. Adding the result to a parent or
 * manager is left to the caller.
 */
#include "Game/GameSettings.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "Text/TextManager.h"
#include "Utilities/StringHelper.h"
#include "Graphics/GUI/LabelFit.h"

#include <algorithm>

using Torvane::SharedPtr;
using Torvane::Texture;
using Torvane::Vector2;

namespace Rururuvo {

namespace {

SharedPtr<Texture> guiTexture(const std::string& name)
{
    return Torvane::TextureManager::getManager()->getTexture("/Textures/" + name, SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// A copy is nobody's child and in no manager until its caller adds it.
void placeCopy(Torvane::Widget* copy, int newId, int index, const Vector2& offset)
{
    copy->mWidgetManager = nullptr;
    copy->setName(Torvane::StringHelper::intToStr(newId));
    // The shift grows with the index: an offset of (0, 40) moves entry 3 by 120, while entry 0
    // stays where the template is.
    copy->applyPositionOffset(offset * static_cast<float>(index));
}

std::string shownText(const std::string& text, bool localise)
{
    // With localise set, the text is a key for the string table; otherwise it is shown as it
    // stands.
    return localise ? Torvane::TextManager::getString(text) : text;
}

} // namespace

// Returns null if there is no template or a required text or texture is empty, so callers must
// check. Otherwise the caller receives a newly allocated label; an empty optional value keeps what
// the template had.
Torvane::Widget_Label* GameSettings::copyAndFormatLabel(Torvane::Widget_Label* templateLabel, int newId, int index,
                                                        const Vector2& offset, const std::string& text,
                                                        const std::string& backgroundTexture, bool requireText,
                                                        bool requireTexture, bool localise)
{
    if (!templateLabel || (requireText && text.empty()) || (requireTexture && backgroundTexture.empty()))
        return nullptr;
    auto* label = new Torvane::Widget_Label(*templateLabel);
    placeCopy(label, newId, index, offset);
    if (!backgroundTexture.empty())
        label->setBGTexture(guiTexture(backgroundTexture));
    if (!text.empty())
        label->setText(shownText(text, localise));
    return label;
}

Torvane::Widget_PushButton* GameSettings::copyAndFormatButton(Torvane::Widget_PushButton* templateButton, int newId,
                                                              int index, const Vector2& offset, const std::string& text,
                                                              const std::string& normalTexture,
                                                              const std::string& highlightTexture, bool requireText,
                                                              bool localise)
{
    if (!templateButton || (requireText && text.empty()))
        return nullptr;
    auto* button = new Torvane::Widget_PushButton(*templateButton);
    placeCopy(button, newId, index, offset);
    if (!normalTexture.empty()) {
        button->mNormalTexture = guiTexture(normalTexture);
        // The texture field is assigned directly, so the tile has to be applied again after each
        // change.
        button->_applyTile();
    }
    if (!highlightTexture.empty()) {
        button->mHighlightTexture = guiTexture(highlightTexture);
        button->_applyTile();
    }
    if (!text.empty()) {
        button->mText = shownText(text, localise);
        // Writing mText does not adjust the font size, hence the explicit call.
        button->_resizeFont();
    }
    return button;
}

void GameSettings::wrapTextInLabel(Torvane::Widget_Label* label)
{
    // A line height of zero or less is rejected because the scale below divides by it.
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    if (!label || !font || font->getLineHeight() <= 0.0f)
        return;
    const Vector2 scale = label->getWorldScale();
    // The padding comes off after scaling, so it counts at its full value whatever the label's
    // scale.
    const Vector2 box(label->mBaseSize.x * scale.x - label->mPaddingLeft - label->mPaddingRight,
                      label->mBaseSize.y * scale.y - label->mPaddingTop - label->mPaddingBottom);
    // Grows from 0 at a screen width of 320 to 1 at 768 and is clamped outside that range. At 544
    // it is 0.5, which makes the starting text 1.5 times as large.
    const float wide = std::min(std::max((Torvane::ScreenCoord::sScreenSize.x - 320.0f) / 448.0f, 0.0f), 1.0f);
    const float startScale = RururuvoConstants::DESIRED_TEXT_LINE_HEIGHT / font->getLineHeight() * (1.0f + wide);
    float fitted = startScale;
    // fit returns the text with its line breaks and leaves the scale it settled on in fitted.
    const std::string wrapped = Torvane::LabelFit::fit(*font, fitted, label->mText, startScale, box);
    label->setText(wrapped);
    label->mBaseTextScale = fitted;
    label->mTextScale = fitted;
    // Runs last because the text's corner depends on the final text and scale.
    label->_setTextTopLeft();
}

} // namespace Rururuvo
