#pragma once

#include "Host/HostAlert.h"

#include "Graphics/SpriteBatch.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Rururuvo {

// The host's own modal, drawn over the game's last picture in design points
// (320 x 480, y down). The first alert covers the view and the last one to
// close uncovers it; alerts asked for meanwhile wait their turn. Input reaches
// it from the host while it shows: touches on its buttons, digits typed into
// its field, Escape to dismiss without a button.
class HostAlertView : public HostAlertPresenter {
public:
    // Digits the field takes; enough for any answer a gate asks for.
    static constexpr size_t kMaxDigits = 9;

    // Where the parts of the open alert lie, in design points.
    struct Layout {
        Torvane::Rect panel;
        // The boxes the texts are fitted into, margin included; empty size
        // for a text the alert does not have.
        Torvane::Rect title;
        Torvane::Rect message;
        Torvane::Rect detail;
        Torvane::Rect digitField;  // empty size without a field
        std::vector<Torvane::Rect> buttons;
    };

    HostAlertView();
    ~HostAlertView() override;

    void showAlert(HostAlertRequest request) override;
    bool isAlertShowing() const override { return mShowing; }
    void withdrawAlerts(const void* owner) override;

    // The view is covered when the first alert opens and uncovered once none
    // is left to show.
    void setCoverHandlers(std::function<void()> covered, std::function<void()> uncovered);

    // Input while an alert shows; each answers whether it was taken.
    // A button fires when a touch that began on it ends on it.
    bool touchDown(const Torvane::Vector2& design);
    bool touchUp(const Torvane::Vector2& design);
    bool typeDigit(char digit);
    bool eraseDigit();
    // Enter: the rightmost button, as the answer the alert leads to.
    bool confirm();
    // Escape: closed with no button (-1).
    bool dismiss();

    // Dims the frame below and draws the open alert over it. Loads the
    // game's fonts when they are not loaded yet; without them only the shapes
    // are drawn.
    void draw();

    const HostAlertRequest* current() const { return mShowing ? &mCurrent : nullptr; }
    const std::string& digits() const { return mDigits; }
    Layout layout() const;

    // A text as the alert draws it: broken and sized by the widgets' fit,
    // and the height of its box.
    struct FittedText {
        std::string text;
        float scale = 0.0f;
        float height = 0.0f;
    };
    struct FittedTexts {
        FittedText title;
        FittedText message;
        FittedText detail;
    };
    FittedTexts fittedTexts() const;

private:

    void _open();
    void _close(int button);
    int _buttonAt(const Torvane::Vector2& design) const;

    std::deque<HostAlertRequest> mWaiting;
    HostAlertRequest mCurrent;
    bool mShowing = false;
    // While a closing alert's answer runs, new requests only queue.
    bool mClosing = false;
    std::string mDigits;
    int mPressedButton = -1;
    bool mFontsAsked = false;
    std::function<void()> mCovered;
    std::function<void()> mUncovered;
    std::unique_ptr<Torvane::SpriteBatch> mBatch;
};

} // namespace Rururuvo
