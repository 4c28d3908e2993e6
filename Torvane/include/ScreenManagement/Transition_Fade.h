#pragma once

#include "ScreenManagement/Transition.h"

namespace Torvane {

// Fades a full-screen quad from transparent to the covering colour and back.
class Transition_Fade : public Transition {
public:
    Transition_Fade();

    void setup(float seconds) override;
    void setup(float seconds, const PropertyList& properties) override;
    unsigned int update(float elapsedSec) override;
    void draw() override;

    float mAngle;
    Vector2 mSize;
    Vector2 mPosition;
    Color mCurrentColor;
    Color mFromColor;
    Color mToColor;
};

} // namespace Torvane
