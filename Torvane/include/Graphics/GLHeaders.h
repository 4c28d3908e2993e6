#pragma once

// OpenGL ES 1.1 with its extension enums and function-pointer types. The OES
// entry points themselves come from GLExtensionFunctions.h.
#include <GLES/gl.h>
#include <GLES/glext.h>
