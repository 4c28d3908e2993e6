#pragma once

#include "Letterbox.h"

#include "Host/FrameSurface.h"

#include <functional>
#include <string>

struct SDL_Window;

namespace Rururuvo::Desktop {

// The SDL window with its OpenGL ES 1.1 context: the game's GL view, drawing
// into SDL's default frame buffer (colour and a depth buffer of at least 16
// bits). Without a display SDL falls back to its offscreen driver, which
// still gives an llvmpipe context.
class DesktopWindow : public FrameSurface {
public:
    static constexpr int kDepthBits = 16;
    // The window the game asks for: the design screen at twice its size.
    static constexpr int kDefaultWidth = 2 * Letterbox::kDesignWidth;
    static constexpr int kDefaultHeight = 2 * Letterbox::kDesignHeight;

    // The room a window has on the display it opens on, in window units;
    // false when it is not known (no display).
    using DisplayRoom = std::function<bool(int& width, int& height)>;

    DesktopWindow() = default;
    ~DesktopWindow() override;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Whether a window can be shown to the player: a display is named and no
    // driver without one (offscreen, dummy) is asked for.
    static bool displayAvailable();

    // A window of that size, or smaller with the same shape where the
    // display has less room.
    bool open(int width, int height, std::string& error);
    // Where open() learns the display's room; empty asks SDL. Lets a test
    // stand in for a small display.
    void setDisplayRoom(DisplayRoom room) { mDisplayRoom = std::move(room); }
    void close();

    void toggleFullscreen();
    void swap();
    void setSwapInterval(int interval);

    void resetGLState() override;
    // The design area of the default frame buffer.
    void setFramebuffer() override;
    // SDL owns the default frame buffer; only the cached binding is dropped,
    // so the next bind reaches GL.
    void clearFramebuffer() override;
    void clearBuffers() override;
    bool presentFramebuffer() override;
    // Runs before each present, while the frame is still in the back buffer.
    void setBeforePresent(std::function<void()> beforePresent) { mBeforePresent = std::move(beforePresent); }

    // Drawable size in pixels and window size in window units (they differ
    // on scaled displays), as the window really has them: after a toggle or
    // a resize the window system did not grant, SDL's figures are those it
    // asked for.
    void drawableSize(int& width, int& height) const;
    void windowSize(int& width, int& height) const;

    // The design area in drawable pixels.
    Viewport designViewportPixels() const;
    bool isOffscreen() const { return mOffscreen; }

private:
    SDL_Window* mWindow = nullptr;
    void* mContext = nullptr;
    bool mFullscreen = false;
    // No display: frames are drawn but never shown.
    bool mOffscreen = false;
    std::function<void()> mBeforePresent;
    DisplayRoom mDisplayRoom;

    // The display's room, from the stand-in when one is set.
    bool _displayRoom(int& width, int& height) const;
    // The size of the surface the context draws into, when SDL draws through EGL.
    bool _surfaceSize(int& width, int& height) const;
};

} // namespace Rururuvo::Desktop
