#pragma once

#include "Letterbox.h"

#include <string>

struct SDL_Window;

namespace Rururuvo::Desktop {

// The SDL window with its OpenGL ES 1.1 context. Without a display SDL falls
// back to its offscreen driver, which still gives an llvmpipe context.
class DesktopWindow {
public:
    DesktopWindow() = default;
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    bool open(int width, int height, std::string& error);
    void close();

    void toggleFullscreen();
    void swap();

    // Drawable size in pixels and window size in window units (they differ
    // on scaled displays).
    void drawableSize(int& width, int& height) const;
    void windowSize(int& width, int& height) const;

    // The design area in drawable pixels.
    Viewport designViewportPixels() const;

private:
    SDL_Window* mWindow = nullptr;
    void* mContext = nullptr;
    bool mFullscreen = false;
};

} // namespace Rururuvo::Desktop
