#include "DesktopWindow.h"

#include "Graphics/GLExtensionFunctions.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GraphicsGL.h"

#include <EGL/egl.h>
#include <SDL.h>
#include <cmath>
#include <cstdlib>

namespace Rururuvo::Desktop {

namespace {
void* sdlLoader(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

bool set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}
} // namespace

bool DesktopWindow::displayAvailable()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy"))
        return false;
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

DesktopWindow::~DesktopWindow()
{
    close();
}

bool DesktopWindow::open(int width, int height, std::string& error)
{
    // No display: the offscreen driver still gives a GL ES context.
    if (!displayAvailable() && !std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");

    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start video: ") + SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    mOffscreen = driver && std::string(driver) == "offscreen";
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, kDepthBits);

    // A window taller than the display would cut the picture off at both ends.
    int roomWidth = 0;
    int roomHeight = 0;
    if (_displayRoom(roomWidth, roomHeight))
        Letterbox::shrinkToFit(roomWidth, roomHeight, width, height);
    mWindow = SDL_CreateWindow("Rururuvo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!mWindow) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(mWindow, Letterbox::kDesignWidth / 2, Letterbox::kDesignHeight / 2);
    mContext = SDL_GL_CreateContext(mWindow);
    if (!mContext) {
        error = std::string("cannot create an OpenGL ES 1.1 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(mWindow, static_cast<SDL_GLContext>(mContext));
    SDL_GL_SetSwapInterval(1);
    if (!Torvane::loadGLExtensionFunctions(sdlLoader)) {
        error = "the OpenGL ES driver lacks frame buffer objects (GL_OES_framebuffer_object)";
        return false;
    }
    return true;
}

bool DesktopWindow::_displayRoom(int& width, int& height) const
{
    if (mDisplayRoom)
        return mDisplayRoom(width, height);
    SDL_Rect usable{};
    if (mOffscreen || SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return false;
    width = usable.w;
    height = usable.h;
    return true;
}

void DesktopWindow::close()
{
    if (mContext) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mContext));
        mContext = nullptr;
    }
    if (mWindow) {
        SDL_DestroyWindow(mWindow);
        mWindow = nullptr;
    }
}

void DesktopWindow::toggleFullscreen()
{
    if (!mWindow)
        return;
    mFullscreen = !mFullscreen;
    SDL_SetWindowFullscreen(mWindow, mFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void DesktopWindow::swap()
{
    if (mWindow)
        SDL_GL_SwapWindow(mWindow);
}

void DesktopWindow::setSwapInterval(int interval)
{
    if (mWindow)
        SDL_GL_SetSwapInterval(interval);
}

void DesktopWindow::resetGLState()
{
    if (!mContext)
        return;
    glDisable(GL_DITHER);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}

void DesktopWindow::setFramebuffer()
{
    if (!mContext)
        return;
    SDL_GL_MakeCurrent(mWindow, static_cast<SDL_GLContext>(mContext));
    Torvane::GraphicsGL::bindFramebuffer(0);
    int height = 0, width = 0;
    drawableSize(width, height);
    const Viewport design = designViewportPixels();
    // GL's window origin is the bottom-left corner.
    Torvane::GraphicsGL::setViewport(design.x, height - design.y - design.height, design.width, design.height);
}

void DesktopWindow::clearFramebuffer()
{
    Torvane::GraphicsGL::getState().framebuffer = -1;
}

void DesktopWindow::clearBuffers()
{
    if (!mContext)
        return;
    // The whole window, the bars around the design area included.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepthf(1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool DesktopWindow::presentFramebuffer()
{
    if (!mContext)
        return false;
    if (mBeforePresent)
        mBeforePresent();
    // An off-screen surface's swap neither ends the frame nor waits for it,
    // so the driver would queue frame after frame (hundreds of megabytes in
    // a minute). Waiting here keeps one frame in flight, as a display's swap does.
    if (mOffscreen)
        glFinish();
    swap();
    return true;
}

bool DesktopWindow::_surfaceSize(int& width, int& height) const
{
    // SDL draws through EGL for an OpenGL ES 1.x context; elsewhere its
    // context is not EGL's and SDL's own figures have to do.
    if (!mContext || eglGetCurrentContext() != static_cast<EGLContext>(mContext))
        return false;
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLint w = 0, h = 0;
    if (surface == EGL_NO_SURFACE || !eglQuerySurface(display, surface, EGL_WIDTH, &w) ||
        !eglQuerySurface(display, surface, EGL_HEIGHT, &h) || w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

void DesktopWindow::drawableSize(int& width, int& height) const
{
    width = height = 0;
    if (!mWindow)
        return;
    // SDL answers with the size it last asked for: after a fullscreen toggle
    // the window system did not grant (no window manager, the offscreen
    // driver) that is the display's while the window kept its own. The
    // surface GL draws into always has the real one.
    if (!_surfaceSize(width, height))
        SDL_GL_GetDrawableSize(mWindow, &width, &height);
}

void DesktopWindow::windowSize(int& width, int& height) const
{
    width = height = 0;
    if (!mWindow)
        return;
    int sdlWidth = 0, sdlHeight = 0, sdlPixelsWide = 0, sdlPixelsHigh = 0;
    SDL_GetWindowSize(mWindow, &sdlWidth, &sdlHeight);
    SDL_GL_GetDrawableSize(mWindow, &sdlPixelsWide, &sdlPixelsHigh);
    int pixelsWide = 0, pixelsHigh = 0;
    if (!_surfaceSize(pixelsWide, pixelsHigh) || sdlPixelsWide <= 0 || sdlPixelsHigh <= 0) {
        width = sdlWidth;
        height = sdlHeight;
        return;
    }
    // SDL's figures may be wrong, their ratio of window units to pixels is not.
    width = static_cast<int>(std::lround(static_cast<double>(pixelsWide) * sdlWidth / sdlPixelsWide));
    height = static_cast<int>(std::lround(static_cast<double>(pixelsHigh) * sdlHeight / sdlPixelsHigh));
}

Viewport DesktopWindow::designViewportPixels() const
{
    int w = 0, h = 0;
    drawableSize(w, h);
    return Letterbox::fit(w, h);
}

} // namespace Rururuvo::Desktop
