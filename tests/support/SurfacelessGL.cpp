/*
 * Sets up OpenGL ES rendering through EGL without a surface. Display, config, context, binding and
 * extension loading follow in that order, and the display and context are stored in file statics
 * only once all of them succeeded. The second entry point rebinds that stored pair, so it depends
 * on an earlier success.
 */
#include "support/SurfacelessGL.h"

#include "Graphics/GLExtensionFunctions.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace TestSupport {

namespace {

void* eglLoader(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

EGLDisplay sDisplay = EGL_NO_DISPLAY;
EGLContext sContext = EGL_NO_CONTEXT;

} // namespace

bool makeSurfacelessGLContextCurrent(std::string& error)
{
    // An extension entry point, so it is looked up at run time; when absent, the display stays
    // EGL_NO_DISPLAY and the check below reports it.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        error = "no surfaceless EGL display";
        return false;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, hence the test of the count.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
        error = "no ES 1 config";
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = "cannot create or bind an ES 1.1 context";
        return false;
    }
    // Without a surface there is no default frame buffer, so drawing needs these functions. Loaded
    // once the context is current.
    if (!Torvane::loadGLExtensionFunctions(eglLoader)) {
        error = "frame buffer object functions missing";
        return false;
    }
    sDisplay = display;
    sContext = context;
    return true;
}

bool keepSurfacelessGLContextCurrent()
{
    if (sContext == EGL_NO_CONTEXT)
        return false;
    if (eglGetCurrentContext() == sContext)
        return true;
    // A window's context loaded its own extension functions, which may have
    // gone with it.
    eglBindAPI(EGL_OPENGL_ES_API);
    return eglMakeCurrent(sDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, sContext) &&
           Torvane::loadGLExtensionFunctions(eglLoader);
}

} // namespace TestSupport
