#pragma once

#include "ScreenManagement/Transition.h"

namespace Torvane {

// Slides an opaque black full-screen quad across the screen and off again.
class Transition_Wipe : public Transition {
public:
    Transition_Wipe();

    void setup(float seconds) override;
    void setup(float seconds, const PropertyList& properties) override;
    unsigned int update(float elapsedSec) override;
    void draw() override;

    Vector2 mStart;
    Vector2 mMiddle;
    Vector2 mEnd;
    Vector2 mCurrent;
    float mAngle;
    Vector2 mSize;
    Color mQuadColor;

private:
    // Directions 0 to 3: leftwards, rightwards, upwards, downwards.
    static bool _startFor(int direction, Vector2& start);
    static bool _endFor(int direction, Vector2& end);
};

} // namespace Torvane
