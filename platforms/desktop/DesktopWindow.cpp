#include "DesktopWindow.h"

#include "Graphics/GLExtensionFunctions.h"

#include <SDL.h>
#include <cstdlib>

namespace Rururuvo::Desktop {

namespace {
void* sdlLoader(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}
} // namespace

DesktopWindow::~DesktopWindow()
{
    close();
}

bool DesktopWindow::open(int width, int height, std::string& error)
{
    // No display: the offscreen driver still gives a GL ES context.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland) && !std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");

    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start video: ") + SDL_GetError();
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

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

void DesktopWindow::drawableSize(int& width, int& height) const
{
    width = height = 0;
    if (mWindow)
        SDL_GL_GetDrawableSize(mWindow, &width, &height);
}

void DesktopWindow::windowSize(int& width, int& height) const
{
    width = height = 0;
    if (mWindow)
        SDL_GetWindowSize(mWindow, &width, &height);
}

Viewport DesktopWindow::designViewportPixels() const
{
    int w = 0, h = 0;
    drawableSize(w, h);
    return Letterbox::fit(w, h);
}

} // namespace Rururuvo::Desktop
