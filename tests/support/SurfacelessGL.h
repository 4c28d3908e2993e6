#pragma once

#include <string>

namespace TestSupport {

// Makes an OpenGL ES 1.1 context current on Mesa's surfaceless EGL platform
// (no display, no window) and loads the engine's extension functions. Free
// of GoogleTest, so the tests and the benchmarks share it. On failure the
// reason goes to `error`.
bool makeSurfacelessGLContextCurrent(std::string& error);

// Makes the context of the last successful call above current again, with
// the extension functions loaded from it, when another context (a window's)
// took its place on this thread. False when there is none or it is lost.
bool keepSurfacelessGLContextCurrent();

} // namespace TestSupport
