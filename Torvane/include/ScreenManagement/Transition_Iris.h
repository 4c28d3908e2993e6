#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "ScreenManagement/Transition.h"

#include <vector>

namespace Torvane {

// Closes a ring of rotating square blades over the screen and opens it
// again. Open, each blade lies outside the circle through the screen's
// corners; closed, each has a corner on the centre and together they cover
// that circle.
class Transition_Iris : public Transition {
public:
    struct BladeInfo {
        // Screen points, on the circle through the screen's corners.
        Vector2 anchor;
        // Radians.
        float angle;
    };

    Transition_Iris();

    void setup(float seconds) override;
    void setup(float seconds, const PropertyList& properties) override;
    unsigned int update(float elapsedSec) override;
    void draw() override;

    // Half the screen's diagonal.
    static float radius();

    int mBladeCount;
    float mCurrentAngle;
    float mMaxAngle;
    float mOpenScale;
    float mClosedScale;
    float mCurrentScale;
    std::vector<BladeInfo> mBlades;
    SharedPtr<Texture> mBladeTexture;
    Color mCornerColors[4];
    Rect mUVRect;

private:
    void _buildBlades();
};

} // namespace Torvane
