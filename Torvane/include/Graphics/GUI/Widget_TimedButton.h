#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Utilities/Color.h"

namespace Torvane {

// A button with a time budget: a press starts the budget running, a second
// press stops it (the time left is kept). While it runs the button reports
// every frame, and it disables itself when the budget is spent. Nothing in
// the engine charges the budget: the owner sets mRemainingTime.
class Widget_TimedButton : public Widget {
public:
    Widget_TimedButton(int id, Vector2 position, Vector2 size);
    ~Widget_TimedButton() override;

    void setActiveTexture(SharedPtr<Texture> texture);
    void setInactiveTexture(SharedPtr<Texture> texture);

    // Sets the button's own enabled flag (the base flag is not used);
    // disabling stops the budget.
    void setEnabled(bool enabled) override;
    void reset() override;
    bool update(float elapsed, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    void draw(SpriteBatch* batch) override;

    SharedPtr<Texture> mActiveTexture;
    SharedPtr<Texture> mInactiveTexture;
    Rect mActiveUVRect;
    Rect mInactiveUVRect;
    bool mButtonEnabled;
    // True while the budget runs.
    bool mActive;
    float mRemainingTime;
    float mMaxTime;
    Color mShadeColor;
    Color mRingColor;
    // Cycles 0..15 while the button reports; the blink shows on 3 of every 16 frames.
    int mBlinkCounter;
    bool mPressed;

private:
    // Remaining over maximum time; 0 without a maximum.
    float _fraction() const;
};

} // namespace Torvane
