/*
 * Shows modal alerts one at a time over the game and turns touches and keys into their answers. A
 * request enters mWaiting, _open moves the front one into mCurrent, and an answer or a withdrawal
 * ends in _close, which opens the next or uncovers the game. Nothing of the geometry is stored:
 * layout and fittedTexts recompute it from mCurrent, and hit tests and drawing both use them, so a
 * button is pressed where it is drawn. The cover handlers run once for a whole run of alerts, not
 * once per alert.
 */
#include "Host/HostAlertView.h"

#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/LabelFit.h"
#include "Math/ScreenCoord.h"
#include "Screens/Base/VLScreen.h"
#include "Utilities/Color.h"

#include <algorithm>
#include <utility>

namespace Rururuvo {

namespace {

const char* const kFont = "normal";

// Sizes in points. The text column is the panel less its padding on both sides: 270 - 32 = 238.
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

// A font with no line height counts as missing, because scaleFor divides by that height. Callers
// must handle null.
Torvane::BitmapFont* alertFont()
{
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont(kFont);
    return font && font->getLineHeight() > 0.0f ? font : nullptr;
}

// The scale that makes one line the given height: a font with 44 high lines drawn at 22 gets 0.5.
float scaleFor(const Torvane::BitmapFont& font, float height)
{
    return height / font.getLineHeight();
}

// The right and bottom edges lie outside, so two rectangles that touch do not both claim the
// shared edge.
bool contains(const Torvane::Rect& rect, const Torvane::Vector2& point)
{
    return point.x >= rect.position.x && point.x < rect.position.x + rect.size.x && point.y >= rect.position.y &&
           point.y < rect.position.y + rect.size.y;
}

// Layout works with top-left corners, while the batch places its quads by their centre.
Torvane::Vector2 centreOf(const Torvane::Rect& rect)
{
    return Torvane::Vector2(rect.position.x + rect.size.x / 2.0f, rect.position.y + rect.size.y / 2.0f);
}

float innerWidth()
{
    return kPanelWidth - 2.0f * kPadding;
}

// How far the ink of a fitted text reaches above its first line, in points:
// the fit measures that much room on both sides.
float inkAbove(const Torvane::BitmapFont& font, const std::string& text, float scale)
{
    // The measured ink height exceeds the line height by the same room above and below, so half
    // the difference is taken. With 30 against 24 at scale 0.5 that is 1.5 points.
    return (Torvane::LabelFit::measure(font, text).y - font.measureString(text, 1.0f).y) * 0.5f * scale;
}

// The text broken where a line may end so that its ink, not only its
// advances, stays within `width` at `scale`.
std::string wrappedInside(const Torvane::BitmapFont& font, const std::string& text, float scale, float width)
{
    // Each narrowing takes at least a hundredth of the width.
    constexpr int kMostNarrowings = 32;
    // The width given to the wrapper, narrowed until the ink fits the real one.
    float at = width;
    std::string lines = Torvane::LabelFit::wrap(font, text, scale, at);
    for (int narrowing = 0; narrowing < kMostNarrowings && at > 0.0f; ++narrowing) {
        const float over = Torvane::LabelFit::measure(font, lines).x * scale - width;
        if (over <= 0.0f)
            break;
        // Text wrapped at 200 whose ink measures 203 is wrapped again at 197. An excess of 0.5
        // still takes off 2, so tiny steps cannot use up the rounds. If the rounds run out, the
        // last wrapping is returned and the later fit has to shrink it.
        at -= std::max(over, 0.01f * width);
        lines = Torvane::LabelFit::wrap(font, text, scale, at);
    }
    return lines;
}

} // namespace

HostAlertView::HostAlertView() = default;
HostAlertView::~HostAlertView() = default;

// Either handler may be empty; both are tested before they are called.
void HostAlertView::setCoverHandlers(std::function<void()> covered, std::function<void()> uncovered)
{
    mCovered = std::move(covered);
    mUncovered = std::move(uncovered);
}

// Buttons beyond the second are dropped, as the layout and the answers are made for two at most.
void HostAlertView::showAlert(HostAlertRequest request)
{
    if (request.buttons.size() > 2)
        request.buttons.resize(2);
    // Queued even when nothing shows, because _open takes its request from the queue.
    mWaiting.push_back(std::move(request));
    // During an answer mShowing is already false, so mClosing is needed too. Without it, an
    // onClose that asks for another alert would run the cover handler a second time; _close opens
    // the request once the answer returns.
    if (mShowing || mClosing)
        return;
    if (mCovered)
        mCovered();
    _open();
}

void HostAlertView::withdrawAlerts(const void* owner)
{
    // Requests without an owner hold null, so a null argument would otherwise take back all of
    // those.
    if (!owner)
        return;
    // The waiting ones go first. Otherwise closing the current alert could open another one of the
    // same owner.
    mWaiting.erase(std::remove_if(mWaiting.begin(), mWaiting.end(),
                                  [owner](const HostAlertRequest& waiting) { return waiting.owner == owner; }),
                   mWaiting.end());
    // Clearing onClose lets the normal close path run without an answer being given. If another
    // owner's request is waiting, it opens next.
    if (mShowing && !mClosing && mCurrent.owner == owner) {
        mCurrent.onClose = nullptr;
        _close(-1);
    }
}

void HostAlertView::_open()
{
    // The queue must not be empty here; both callers make sure of it. What was typed or pressed in
    // the previous alert is cleared below.
    mCurrent = std::move(mWaiting.front());
    mWaiting.pop_front();
    mDigits.clear();
    mPressedButton = -1;
    mFontsAsked = false;
    mShowing = true;
}

void HostAlertView::_close(int button)
{
    // The request is moved out and the view's state cleared before the answer runs, so onClose can
    // call back into this view without changing the request it was called from.
    HostAlertRequest closing = std::move(mCurrent);
    const std::string digits = closing.digitField ? mDigits : std::string();
    mCurrent = HostAlertRequest();
    mShowing = false;
    mDigits.clear();
    mPressedButton = -1;
    // Holds back showAlert while the answer runs, so that the queue is handled in one place,
    // below.
    mClosing = true;
    if (closing.onClose)
        closing.onClose(button, digits);
    mClosing = false;
    // An answer may have asked for the next alert: the view stays covered.
    if (!mWaiting.empty()) {
        _open();
        return;
    }
    // Comes last, when the view is idle again, so a handler that asks for a new alert starts a
    // fresh cover.
    if (mUncovered)
        mUncovered();
}

// Shares out the height the screen leaves after padding, gaps, field and buttons. On a 480 high
// screen with a title, a message and one button, 480 - 32 - 50 - 20 leaves 378: the title may take
// 94.5, and if it takes 30 the message may take 348.
HostAlertView::FittedTexts HostAlertView::fittedTexts() const
{
    FittedTexts texts;
    float room = Torvane::ScreenCoord::sScreenSize.y - 2.0f * kPadding;
    if (mCurrent.digitField)
        room -= kFieldHeight + kGap;
    if (!mCurrent.buttons.empty())
        room -= kButtonHeight + kGap;
    // Each text gets the most the screen leaves it: the title and the
    // detail up to a quarter, the message what they do not take.
    // A title keeps to one line, smaller where it must; a body keeps the size
    // every alert's body has and takes the lines it needs, shrinking only
    // when they do not fit.
    const auto fit = [](const std::string& text, float lineHeight, float most, bool wrapFirst) {
        FittedText fitted;
        if (text.empty())
            return fitted;
        // On a very low screen the room can turn negative; the fit then gets a height of zero.
        most = std::max(0.0f, most);
        Torvane::BitmapFont* font = alertFont();
        // Without a font nothing can be measured, so the text gets one line's height and the panel
        // keeps its shape. draw leaves the words out.
        if (!font) {
            fitted.text = text;
            fitted.height = std::min(most, lineHeight);
            return fitted;
        }
        const float scale = scaleFor(*font, lineHeight);
        const Torvane::Vector2 box(innerWidth(), most);
        std::string lines = text;
        if (wrapFirst)
            lines = wrappedInside(*font, text, scale, Torvane::LabelFit::inner(box).x);
        // The fit returns the text and writes the scale it settled on into fitted.scale, which is
        // needed again for the height and for drawing.
        fitted.text = Torvane::LabelFit::fit(*font, fitted.scale, lines, scale, box);
        fitted.height = std::min(most, Torvane::LabelFit::measure(*font, fitted.text).y * fitted.scale +
                                           2.0f * Torvane::LabelFit::margin());
        return fitted;
    };
    const auto gapAfter = [](const std::string& text) { return text.empty() ? 0.0f : kGap; };
    room -= gapAfter(mCurrent.title) + gapAfter(mCurrent.message) + gapAfter(mCurrent.detail);
    texts.title = fit(mCurrent.title, kTitleHeight, room * 0.25f, false);
    // A quarter is held back before the message is measured, so a long message cannot crowd out
    // the detail. The detail is then offered whatever is really left, which may be more than the
    // quarter.
    const float detailShare = mCurrent.detail.empty() ? 0.0f : room * 0.25f;
    texts.message = fit(mCurrent.message, kMessageLineHeight, room - texts.title.height - detailShare, true);
    texts.detail = fit(mCurrent.detail, kMessageLineHeight, room - texts.title.height - texts.message.height, true);
    return texts;
}

// Empty while nothing shows. The texts are placed from the top down and the buttons and field from
// the bottom up; they meet without overlap because the height sums the same parts.
HostAlertView::Layout HostAlertView::layout() const
{
    Layout layout;
    if (!mShowing)
        return layout;
    const FittedTexts texts = fittedTexts();
    float height = kPadding;
    for (const FittedText* text : {&texts.title, &texts.message, &texts.detail})
        if (!text->text.empty())
            height += text->height + kGap;
    if (mCurrent.digitField)
        height += kFieldHeight + kGap;
    if (!mCurrent.buttons.empty())
        height += kButtonHeight + kGap;
    // Each part above added a gap after itself, and the last one is replaced by the bottom
    // padding. Texts of 30 and 50 with one button give 16 + 40 + 60 + 50 + 6 = 172.
    height += kPadding - kGap;

    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    const float left = (screen.x - kPanelWidth) / 2.0f;
    // A panel higher than the screen starts at the top edge instead of above it.
    const float top = std::max(0.0f, (screen.y - height) / 2.0f);
    layout.panel = Torvane::Rect(left, top, kPanelWidth, height);

    float y = top + kPadding;
    const auto place = [&](const FittedText& text, Torvane::Rect& box) {
        if (text.text.empty())
            return;
        box = Torvane::Rect(left + kPadding, y, innerWidth(), text.height);
        y += text.height + kGap;
    };
    place(texts.title, layout.title);
    place(texts.message, layout.message);
    place(texts.detail, layout.detail);

    y = top + height - kPadding;
    if (!mCurrent.buttons.empty()) {
        y -= kButtonHeight;
        const size_t count = mCurrent.buttons.size();
        // One button takes the full 238. Two share it less one gap, (238 - 10) / 2 = 114, and the
        // second starts 124 to the right of the first.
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

// A touch beside the panel is reported as taken too, which keeps it from the game, but it does not
// close the alert.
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
    // Forgotten before the test, so a release elsewhere cancels the press. The alert closes only
    // when the finger leaves the button it came down on.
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
    // A character that is not accepted still returns true: the key belongs to the alert, not to
    // the game behind it.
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

// Stands for pressing the rightmost button: index 1 of two, index 0 of one. An alert without
// buttons stays open, though the key is still taken.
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
    // The digits typed so far go along with the -1 when the alert has a field, so an asker must
    // look at the button first.
    _close(-1);
    return true;
}

void HostAlertView::draw()
{
    if (!mShowing)
        return;
    // Made at the first draw that has an alert to show, and then kept.
    if (!mBatch)
        mBatch = std::make_unique<Torvane::SpriteBatch>();
    // An alert may open before the boot loads the game's fonts (a player
    // database locked at start): it loads them itself, once per alert, so a
    // missing font file is not looked for again on every frame.
    if (!mFontsAsked && !alertFont()) {
        mFontsAsked = true;
        GameSettings::loadGameFonts();
    }
    // Taken after the font loading above, since the layout measures its texts with that font.
    const Layout parts = layout();
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;

    VLScreen::setScreenProjection();
    Blending::premultiplied();
    Torvane::SpriteBatch& batch = *mBatch;
    // Layers keep the parts in order: dimming 0, panel, buttons and field edge 1, field 2, words
    // 3. The panel is put into layer 1 ahead of the parts that lie on it.
    batch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    batch.drawQuadColored(0, Torvane::Vector2(screen.x / 2.0f, screen.y / 2.0f), 0.0f, screen, kDim);
    batch.drawQuadColored(1, centreOf(parts.panel), 0.0f, parts.panel.size, kPanel);
    if (mCurrent.digitField) {
        batch.drawQuadColored(1, centreOf(parts.digitField), 0.0f, parts.digitField.size, kFieldEdge);
        // Two points smaller than the quad beneath it and centred on it, which leaves a one point
        // edge.
        batch.drawQuadColored(2, centreOf(parts.digitField), 0.0f,
                              parts.digitField.size - Torvane::Vector2(2.0f, 2.0f), kField);
    }
    for (size_t i = 0; i < parts.buttons.size(); ++i)
        batch.drawQuadColored(1, centreOf(parts.buttons[i]), 0.0f, parts.buttons[i].size,
                              static_cast<int>(i) == mPressedButton ? kButtonPressed : kButton);

    if (Torvane::BitmapFont* font = alertFont()) {
        const float centreX = screen.x / 2.0f;
        const FittedTexts texts = fittedTexts();
        const auto drawFitted = [&](const FittedText& text, const Torvane::Rect& box) {
            if (text.text.empty())
                return;
            // Repeats the margin that fittedTexts added to the height, then moves down by the ink
            // that rises above the first line, so the text does not stick out of its box.
            const float y = box.position.y + Torvane::LabelFit::margin() + inkAbove(*font, text.text, text.scale);
            batch.drawString(3, font, text.text, Torvane::Vector2(centreX, y), 0.0f, text.scale, kText,
                             Torvane::SpriteBatch::JUSTIFY_CENTER);
        };
        drawFitted(texts.title, parts.title);
        drawFitted(texts.message, parts.message);
        drawFitted(texts.detail, parts.detail);
        const float fieldScale = scaleFor(*font, kTitleHeight);
        // The underscore marks the typing position and shows even before the first digit.
        if (mCurrent.digitField)
            batch.drawString(3, font, mDigits + "_",
                             Torvane::Vector2(centreX, parts.digitField.position.y +
                                                           (kFieldHeight - kTitleHeight) / 2.0f),
                             0.0f, fieldScale, kText, Torvane::SpriteBatch::JUSTIFY_CENTER);
        // Side by side, the buttons share the size of the longest one's words.
        std::vector<std::string> labels;
        float scale = scaleFor(*font, kTitleHeight);
        // The first pass fits the labels and keeps the smallest scale; drawing has to wait for the
        // second. If one label fits at 0.5 and the other at 0.4, both are drawn at 0.4.
        for (size_t i = 0; i < parts.buttons.size(); ++i) {
            float fitted = scale;
            labels.push_back(Torvane::LabelFit::fit(*font, fitted, mCurrent.buttons[i], scaleFor(*font, kTitleHeight),
                                                    Torvane::Vector2(parts.buttons[i].size.x - 2.0f * kGap,
                                                                     kButtonHeight)));
            scale = std::min(scale, fitted);
        }
        for (size_t i = 0; i < parts.buttons.size(); ++i) {
            const Torvane::Rect& button = parts.buttons[i];
            // Measured at the shared scale, which may be below the label's own fit, so that the
            // words stay centred in height.
            const float height = font->measureString(labels[i], scale).y;
            batch.drawString(3, font, labels[i],
                             Torvane::Vector2(button.position.x + button.size.x / 2.0f,
                                              button.position.y + (kButtonHeight - height) / 2.0f),
                             0.0f, scale, kButtonText, Torvane::SpriteBatch::JUSTIFY_CENTER);
        }
    }
    batch.flush();
}

} // namespace Rururuvo
