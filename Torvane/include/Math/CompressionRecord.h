#pragma once

namespace Torvane {

// The range that the quantised numbers of a binary curve collection are
// scaled into.
struct CompressionRecord {
    float minimum = 0.0f;
    float maximum = 0.0f;
};

} // namespace Torvane
