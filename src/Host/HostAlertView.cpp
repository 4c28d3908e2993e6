#include "Host/HostAlertView.h"

#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/Color.h"
#include "Widgets/CharacterWrap.h"

#include <algorithm>
#include <utility>

namespace Rururuvo {

namespace {

const char* const kFont = "normal";

constexpr float kPanelWidth = 270.0f;
constexpr float kPadding = 16.0f;
constexpr float kGap = 10.0f;
constexpr float kTitleHeight = 22.0f;
constexpr float kMessageLineHeight = 18.0f;
constexpr float kFieldHeight = 34.0f;
constexpr float kButtonHeight = 40.0f;

// Premultiplied, as everything the game blends.
const Torvane::Color kDim(0, 0, 0, 150);
const Torvane::Color kPanel(238, 238, 242);
const Torvane::Color kField(255, 255, 255);
const Torvane::Color kFieldEdge(120, 120, 130);
const Torvane::Color kButton(52, 110, 196);
const Torvane::Color kButtonPressed(30, 70, 140);
const Torvane::Color kText(30, 30, 36);
const Torvane::Color kButtonText(255, 255, 255);

Torvane::BitmapFont* alertFont()
{
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont(kFont);
    return font && font->getLineHeight() > 0.0f ? font : nullptr;
}

float scaleFor(const Torvane::BitmapFont& font, float height)
{
    return height / font.getLineHeight();
}

// The scale that makes one line of text `height` tall, smaller when the line
// would be wider than `width`: titles and labels of any language stay inside.
float fittedScale(const Torvane::BitmapFont& font, const std::string& text, float height, float width)
{
    const float scale = scaleFor(font, height);
    const float drawn = font.measureString(text, scale).x;
    return drawn > width && drawn > 0.0f ? scale * width / drawn : scale;
}

bool contains(const Torvane::Rect& rect, const Torvane::Vector2& point)
{
    return point.x >= rect.position.x && point.x < rect.position.x + rect.size.x && point.y >= rect.position.y &&
           point.y < rect.position.y + rect.size.y;
}

Torvane::Vector2 centreOf(const Torvane::Rect& rect)
{
    return Torvane::Vector2(rect.position.x + rect.size.x / 2.0f, rect.position.y + rect.size.y / 2.0f);
}

float innerWidth()
{
    return kPanelWidth - 2.0f * kPadding;
}

// The message as drawn, and how many lines it takes.
std::string wrappedMessage(const std::string& message, int& lines)
{
    lines = 0;
    if (message.empty())
        return std::string();
    Torvane::BitmapFont* font = alertFont();
    if (!font) {
        lines = 1;
        return message;
    }
    lines = 1;
    return CharacterWrap::wrap(*font, lines, message, scaleFor(*font, kMessageLineHeight), innerWidth());
}

} // namespace

HostAlertView::HostAlertView() = default;
HostAlertView::~HostAlertView() = default;

void HostAlertView::setCoverHandlers(std::function<void()> covered, std::function<void()> uncovered)
{
    mCovered = std::move(covered);
    mUncovered = std::move(uncovered);
}

void HostAlertView::showAlert(HostAlertRequest request)
{
    if (request.buttons.size() > 2)
        request.buttons.resize(2);
    mWaiting.push_back(std::move(request));
    if (mShowing || mClosing)
        return;
    if (mCovered)
        mCovered();
    _open();
}

void HostAlertView::withdrawAlerts(const void* owner)
{
    if (!owner)
        return;
    mWaiting.erase(std::remove_if(mWaiting.begin(), mWaiting.end(),
                                  [owner](const HostAlertRequest& waiting) { return waiting.owner == owner; }),
                   mWaiting.end());
    if (mShowing && !mClosing && mCurrent.owner == owner) {
        mCurrent.onClose = nullptr;
        _close(-1);
    }
}

void HostAlertView::_open()
{
    mCurrent = std::move(mWaiting.front());
    mWaiting.pop_front();
    mDigits.clear();
    mPressedButton = -1;
    mFontsAsked = false;
    mShowing = true;
}

void HostAlertView::_close(int button)
{
    HostAlertRequest closing = std::move(mCurrent);
    const std::string digits = closing.digitField ? mDigits : std::string();
    mCurrent = HostAlertRequest();
    mShowing = false;
    mDigits.clear();
    mPressedButton = -1;
    mClosing = true;
    if (closing.onClose)
        closing.onClose(button, digits);
    mClosing = false;
    // An answer may have asked for the next alert: the view stays covered.
    if (!mWaiting.empty()) {
        _open();
        return;
    }
    if (mUncovered)
        mUncovered();
}

HostAlertView::Layout HostAlertView::layout() const
{
    Layout layout;
    if (!mShowing)
        return layout;
    int lines = 0;
    wrappedMessage(mCurrent.message, lines);
    float height = kPadding;
    if (!mCurrent.title.empty())
        height += kTitleHeight + kGap;
    if (lines > 0)
        height += static_cast<float>(lines) * kMessageLineHeight + kGap;
    if (mCurrent.digitField)
        height += kFieldHeight + kGap;
    if (!mCurrent.buttons.empty())
        height += kButtonHeight + kGap;
    height += kPadding - kGap;

    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float left = (screen.x - kPanelWidth) / 2.0f;
    const float top = std::max(0.0f, (screen.y - height) / 2.0f);
    layout.panel = Torvane::Rect(left, top, kPanelWidth, height);

    float y = top + height - kPadding;
    if (!mCurrent.buttons.empty()) {
        y -= kButtonHeight;
        const size_t count = mCurrent.buttons.size();
        const float width = (innerWidth() - kGap * static_cast<float>(count - 1)) / static_cast<float>(count);
        for (size_t i = 0; i < count; ++i)
            layout.buttons.emplace_back(left + kPadding + static_cast<float>(i) * (width + kGap), y, width,
                                        kButtonHeight);
        y -= kGap;
    }
    if (mCurrent.digitField)
        layout.digitField = Torvane::Rect(left + kPadding, y - kFieldHeight, innerWidth(), kFieldHeight);
    return layout;
}

int HostAlertView::_buttonAt(const Torvane::Vector2& design) const
{
    const Layout parts = layout();
    for (size_t i = 0; i < parts.buttons.size(); ++i)
        if (contains(parts.buttons[i], design))
            return static_cast<int>(i);
    return -1;
}

bool HostAlertView::touchDown(const Torvane::Vector2& design)
{
    if (!mShowing)
        return false;
    mPressedButton = _buttonAt(design);
    return true;
}

bool HostAlertView::touchUp(const Torvane::Vector2& design)
{
    if (!mShowing)
        return false;
    const int pressed = mPressedButton;
    mPressedButton = -1;
    if (pressed >= 0 && _buttonAt(design) == pressed)
        _close(pressed);
    return true;
}

bool HostAlertView::typeDigit(char digit)
{
    if (!mShowing)
        return false;
    if (mCurrent.digitField && digit >= '0' && digit <= '9' && mDigits.size() < kMaxDigits)
        mDigits += digit;
    return true;
}

bool HostAlertView::eraseDigit()
{
    if (!mShowing)
        return false;
    if (!mDigits.empty())
        mDigits.pop_back();
    return true;
}

bool HostAlertView::confirm()
{
    if (!mShowing)
        return false;
    if (!mCurrent.buttons.empty())
        _close(static_cast<int>(mCurrent.buttons.size()) - 1);
    return true;
}

bool HostAlertView::dismiss()
{
    if (!mShowing)
        return false;
    _close(-1);
    return true;
}

void HostAlertView::draw()
{
    if (!mShowing)
        return;
    if (!mBatch)
        mBatch = std::make_unique<Torvane::SpriteBatch>();
    // An alert may open before the boot loads the game's fonts (a player
    // database locked at start): it loads them itself, once per alert, so a
    // missing font file is not looked for again on every frame.
    if (!mFontsAsked && !alertFont()) {
        mFontsAsked = true;
        GameSettings::loadGameFonts();
    }
    const Layout parts = layout();
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;

    VLScreen::setScreenProjection();
    Blending::premultiplied();
    Torvane::SpriteBatch& batch = *mBatch;
    batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    batch.drawQuadColored(0, Torvane::Vector2(screen.x / 2.0f, screen.y / 2.0f), 0.0f, screen, kDim);
    batch.drawQuadColored(1, centreOf(parts.panel), 0.0f, parts.panel.size, kPanel);
    if (mCurrent.digitField) {
        batch.drawQuadColored(1, centreOf(parts.digitField), 0.0f, parts.digitField.size, kFieldEdge);
        batch.drawQuadColored(2, centreOf(parts.digitField), 0.0f,
                              parts.digitField.size - Torvane::Vector2(2.0f, 2.0f), kField);
    }
    for (size_t i = 0; i < parts.buttons.size(); ++i)
        batch.drawQuadColored(1, centreOf(parts.buttons[i]), 0.0f, parts.buttons[i].size,
                              static_cast<int>(i) == mPressedButton ? kButtonPressed : kButton);

    if (Torvane::BitmapFont* font = alertFont()) {
        const float centreX = screen.x / 2.0f;
        float y = parts.panel.position.y + kPadding;
        if (!mCurrent.title.empty()) {
            const float scale = fittedScale(*font, mCurrent.title, kTitleHeight, innerWidth());
            const float shrunk = kTitleHeight - scale * font->getLineHeight();
            batch.drawString(3, font, mCurrent.title, Torvane::Vector2(centreX, y + shrunk / 2.0f), 0.0f, scale,
                             kText, Torvane::SpriteBatch::JUSTIFY_CENTER);
            y += kTitleHeight + kGap;
        }
        int lines = 0;
        const std::string message = wrappedMessage(mCurrent.message, lines);
        if (lines > 0)
            batch.drawString(3, font, message, Torvane::Vector2(centreX, y), 0.0f,
                             scaleFor(*font, kMessageLineHeight), kText, Torvane::SpriteBatch::JUSTIFY_CENTER);
        const float fieldScale = scaleFor(*font, kTitleHeight);
        if (mCurrent.digitField)
            batch.drawString(3, font, mDigits + "_",
                             Torvane::Vector2(centreX, parts.digitField.position.y +
                                                           (kFieldHeight - kTitleHeight) / 2.0f),
                             0.0f, fieldScale, kText, Torvane::SpriteBatch::JUSTIFY_CENTER);
        // Side by side, the buttons share the size of the longest one's words.
        float scale = scaleFor(*font, kTitleHeight);
        for (size_t i = 0; i < parts.buttons.size(); ++i)
            scale = std::min(scale, fittedScale(*font, mCurrent.buttons[i], kTitleHeight,
                                                parts.buttons[i].size.x - 2.0f * kGap));
        for (size_t i = 0; i < parts.buttons.size(); ++i) {
            const Torvane::Rect& button = parts.buttons[i];
            const float height = scale * font->getLineHeight();
            batch.drawString(3, font, mCurrent.buttons[i],
                             Torvane::Vector2(button.position.x + button.size.x / 2.0f,
                                              button.position.y + (kButtonHeight - height) / 2.0f),
                             0.0f, scale, kButtonText, Torvane::SpriteBatch::JUSTIFY_CENTER);
        }
    }
    batch.flush();
}

} // namespace Rururuvo
