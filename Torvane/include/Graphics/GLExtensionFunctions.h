#pragma once

#include "Graphics/GLHeaders.h"

namespace Torvane {

// libGLESv1_CM does not export the OES entry points, so they are looked up at
// run time through the current context's procedure lookup (SDL or EGL). Every
// pointer stays null until loadGLExtensionFunctions has run with a context
// current; callers check the extension flags before use.
namespace OES {
extern PFNGLGENFRAMEBUFFERSOESPROC glGenFramebuffersOES;
extern PFNGLDELETEFRAMEBUFFERSOESPROC glDeleteFramebuffersOES;
extern PFNGLBINDFRAMEBUFFEROESPROC glBindFramebufferOES;
extern PFNGLFRAMEBUFFERTEXTURE2DOESPROC glFramebufferTexture2DOES;
extern PFNGLCHECKFRAMEBUFFERSTATUSOESPROC glCheckFramebufferStatusOES;
extern PFNGLGENRENDERBUFFERSOESPROC glGenRenderbuffersOES;
extern PFNGLDELETERENDERBUFFERSOESPROC glDeleteRenderbuffersOES;
extern PFNGLBINDRENDERBUFFEROESPROC glBindRenderbufferOES;
extern PFNGLRENDERBUFFERSTORAGEOESPROC glRenderbufferStorageOES;
extern PFNGLFRAMEBUFFERRENDERBUFFEROESPROC glFramebufferRenderbufferOES;
extern PFNGLMAPBUFFEROESPROC glMapBufferOES;
extern PFNGLUNMAPBUFFEROESPROC glUnmapBufferOES;
extern PFNGLDRAWTEXIOESPROC glDrawTexiOES;
extern PFNGLBLENDEQUATIONOESPROC glBlendEquationOES;
extern PFNGLBLENDFUNCSEPARATEOESPROC glBlendFuncSeparateOES;
} // namespace OES

using GLProcLoader = void* (*)(const char* name);

// Fills every OES pointer through the loader. Returns true when the frame
// buffer object functions (the ones the engine cannot do without) were found.
bool loadGLExtensionFunctions(GLProcLoader loader);

} // namespace Torvane
