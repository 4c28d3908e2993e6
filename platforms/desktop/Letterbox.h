#pragma once

namespace Rururuvo::Desktop {

struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Fits the 320 x 480 design area into a window of any size, centred, keeping
// its aspect; the bars around it stay black.
class Letterbox {
public:
    static constexpr int kDesignWidth = 320;
    static constexpr int kDesignHeight = 480;

    // The design area inside a window, in that window's units (y down).
    static Viewport fit(int windowWidth, int windowHeight);

    // Shrinks a wanted window size, keeping its aspect, so that it fits the
    // display's usable area; never below half the design size, the window's
    // smallest. An unknown area (0 or less) leaves the size as it is.
    static void shrinkToFit(int usableWidth, int usableHeight, int& width, int& height);

    // A window position normalised to 0..1 of the design area (clamped).
    static void normalise(const Viewport& area, float windowX, float windowY, float& outX, float& outY);
};

} // namespace Rururuvo::Desktop
