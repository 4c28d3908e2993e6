#pragma once

union SDL_Event;

namespace Rururuvo {
class AdPlacement;
}

namespace Rururuvo::Desktop {

// What the stand-in ads take of the input before the game: a showing
// interstitial takes every finger and key and closes on a click or Escape;
// a finger that lands on the offer wall scrolls it.
class AdInputFilter {
public:
    explicit AdInputFilter(AdPlacement& ads) : mAds(ads) {}

    void setWindowSize(int width, int height)
    {
        mWindowWidth = width;
        mWindowHeight = height;
    }
    // True when the event was the ads' and the game must not see it.
    bool handle(const SDL_Event& event);

private:
    bool _pointInView(float windowX, float windowY, float& x, float& y) const;
    bool _wallDown(float windowX, float windowY);
    bool _wallMoved(float windowX, float windowY);
    bool _wallUp();

    AdPlacement& mAds;
    int mWindowWidth = 0;
    int mWindowHeight = 0;
};

} // namespace Rururuvo::Desktop
