#pragma once

#include <string>

namespace TestSupport {

// Makes an OpenGL ES 1.1 context current on Mesa's surfaceless EGL platform
// (no display, no window) and loads the engine's extension functions. Free
// of GoogleTest, so the tests and the benchmarks share it. On failure the
// reason goes to `error`.
bool makeSurfacelessGLContextCurrent(std::string& error);

} // namespace TestSupport
