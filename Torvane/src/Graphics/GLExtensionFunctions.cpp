/*
 * Keeps the OpenGL ES extension functions as global pointers that are null until
 * loadGLExtensionFunctions has asked the platform's loader for each one by name. The load has to
 * run before anything calls through them.
 */
#include "Graphics/GLExtensionFunctions.h"

namespace Torvane {

namespace OES {
PFNGLGENFRAMEBUFFERSOESPROC glGenFramebuffersOES = nullptr;
PFNGLDELETEFRAMEBUFFERSOESPROC glDeleteFramebuffersOES = nullptr;
PFNGLBINDFRAMEBUFFEROESPROC glBindFramebufferOES = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DOESPROC glFramebufferTexture2DOES = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSOESPROC glCheckFramebufferStatusOES = nullptr;
PFNGLGENRENDERBUFFERSOESPROC glGenRenderbuffersOES = nullptr;
PFNGLDELETERENDERBUFFERSOESPROC glDeleteRenderbuffersOES = nullptr;
PFNGLBINDRENDERBUFFEROESPROC glBindRenderbufferOES = nullptr;
PFNGLRENDERBUFFERSTORAGEOESPROC glRenderbufferStorageOES = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFEROESPROC glFramebufferRenderbufferOES = nullptr;
PFNGLMAPBUFFEROESPROC glMapBufferOES = nullptr;
PFNGLUNMAPBUFFEROESPROC glUnmapBufferOES = nullptr;
PFNGLDRAWTEXIOESPROC glDrawTexiOES = nullptr;
PFNGLBLENDEQUATIONOESPROC glBlendEquationOES = nullptr;
PFNGLBLENDFUNCSEPARATEOESPROC glBlendFuncSeparateOES = nullptr;
} // namespace OES

namespace {
template <typename Function>
void load(GLProcLoader loader, Function& target, const char* name)
{
    // Whatever the loader returns is stored, null included, so loading again can also clear a
    // pointer found earlier.
    target = reinterpret_cast<Function>(loader(name));
}
} // namespace

// The loader is called without a check and must not be null.
bool loadGLExtensionFunctions(GLProcLoader loader)
{
    using namespace OES;
    // Each string must name the function of the pointer beside it: the cast accepts any function
    // type, so the compiler would not notice a mix-up.
    load(loader, glGenFramebuffersOES, "glGenFramebuffersOES");
    load(loader, glDeleteFramebuffersOES, "glDeleteFramebuffersOES");
    load(loader, glBindFramebufferOES, "glBindFramebufferOES");
    load(loader, glFramebufferTexture2DOES, "glFramebufferTexture2DOES");
    load(loader, glCheckFramebufferStatusOES, "glCheckFramebufferStatusOES");
    load(loader, glGenRenderbuffersOES, "glGenRenderbuffersOES");
    load(loader, glDeleteRenderbuffersOES, "glDeleteRenderbuffersOES");
    load(loader, glBindRenderbufferOES, "glBindRenderbufferOES");
    load(loader, glRenderbufferStorageOES, "glRenderbufferStorageOES");
    load(loader, glFramebufferRenderbufferOES, "glFramebufferRenderbufferOES");
    load(loader, glMapBufferOES, "glMapBufferOES");
    load(loader, glUnmapBufferOES, "glUnmapBufferOES");
    load(loader, glDrawTexiOES, "glDrawTexiOES");
    load(loader, glBlendEquationOES, "glBlendEquationOES");
    load(loader, glBlendFuncSeparateOES, "glBlendFuncSeparateOES");
    // Just the framebuffer functions decide the result. Renderbuffer, buffer mapping, drawing and
    // blending pointers may be null even after true, so test those before use.
    return glGenFramebuffersOES && glDeleteFramebuffersOES && glBindFramebufferOES &&
           glFramebufferTexture2DOES && glCheckFramebufferStatusOES;
}

} // namespace Torvane
