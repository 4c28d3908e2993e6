#pragma once

#include "Graphics/GUI/Widget_Label.h"
#include "Math/Vector2.h"

#include <string>

namespace Torvane {
class Sprite;
class SpriteBatch;
class Widget_PushButton;
} // namespace Torvane

namespace Rururuvo {

// A glint that sweeps across a push button, then a single pulse of the
// button, over and over while its screen shows it: sweep, 1 s pause, 1 s
// pulse, 1 s pause. Time stands still during screen transitions.
class Button_Sheen : public Torvane::Widget_Label {
public:
    enum State : int {
        STATE_SWEEP = 1,
        STATE_PAUSE_BEFORE_PULSE = 2,
        STATE_PULSE = 3,
        STATE_PAUSE_AFTER_PULSE = 4,
    };

    // The button is not owned and must outlive the sheen; the sprite file
    // holds the animations "startShine", "shine" and "endShine".
    Button_Sheen(int id, Torvane::Widget_PushButton* button, const char* spriteFile);
    ~Button_Sheen() override;
    Button_Sheen(const Button_Sheen&) = delete;
    Button_Sheen& operator=(const Button_Sheen&) = delete;

    void addShine();
    // The button's scale at rest, to which every pulse returns.
    void setRegularSize(Torvane::Vector2 size);
    // Never reports an action.
    bool update(float dt, WidgetActionRet& ret) override;
    void draw(Torvane::SpriteBatch* batch) override;
    // Decides the glint's phase from the sweep's progress and places it.
    void updateShinePos();

    Torvane::Sprite* mShine;
    float mTimer;
    // Sweep progress in button widths before the factor 5/3.
    float mShineX;
    Torvane::Widget_PushButton* mButton;
    int mState;
    Torvane::Vector2 mRegularSize;
    bool mStarted;
    bool mShining;
    bool mEnding;
    std::string mSpriteFile;
};

} // namespace Rururuvo
