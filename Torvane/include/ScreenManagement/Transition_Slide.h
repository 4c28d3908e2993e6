#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "ScreenManagement/Transition.h"

#include <cstdint>

namespace Torvane {

// Captures the screens into a texture of its own and pushes that picture off
// the screen behind a sliding mask (a colour or a texture); after the middle
// it captures the new screens and pulls them in behind the departing mask.
// Needs a current GL context from construction to deletion.
class Transition_Slide : public Transition {
public:
    enum Direction {
        DIRECTION_LEFT = 0,
        DIRECTION_RIGHT = 1,
        DIRECTION_UP = 2,
        DIRECTION_DOWN = 3,
    };

    enum SlideStage {
        SLIDE_COVERING = 0,
        SLIDE_MIDDLE_REPORTED = 1,
        SLIDE_UNCOVERING = 2,
    };

    Transition_Slide();
    ~Transition_Slide() override;

    void setup(float seconds) override;
    void setup(float seconds, const PropertyList& properties) override;
    unsigned int update(float elapsedSec) override;
    void draw() override;

    uint32_t mFramebuffer;
    uint32_t mTexture;
    int mTextureWidth;
    int mTextureHeight;
    Vector2 mPictureUVExtent;
    int mDirection;
    bool mCapturing;
    Vector2 mPictureFrom;
    Vector2 mPictureTo;
    Vector2 mMaskFrom;
    Vector2 mMaskTo;
    SharedPtr<Texture> mMaskTexture;
    Vector2 mMaskSize;
    Color mMaskColor;
    int mStage;

private:
    void _reset(float seconds);
    // Signed distance the mask travels from off screen to the centre; false
    // for a direction outside 0..3.
    bool _travel(Vector2& travel) const;
    void _prepareIntro();
    void _prepareOutro();
    void _capture();
    static Color _scaleColor(const Color& color, float factor);

    // Set while the base reads the common keys, so the screens are captured
    // once, after the slide's own keys.
    bool mDeferIntro;
};

} // namespace Torvane
