#pragma once

namespace Torvane {

// Profiling hook; it measures nothing in this build.
class ProfileTimer {
public:
    static void reserve(unsigned int) {}
};

} // namespace Torvane
