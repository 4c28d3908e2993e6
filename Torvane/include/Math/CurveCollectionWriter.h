#pragma once

#include "Math/Curve.h"

#include <string>
#include <utility>
#include <vector>

namespace Torvane {

// Builds version-2 binary curve collections from curves through their own
// body writers; the counterpart of CurveCollectionReader, used by the
// content tools.
class CurveCollectionWriter {
public:
    // The curve is not copied: it must outlive write().
    void addCurve(const std::string& name, const Curve& curve);

    // Flags 0 (plain bodies), 1 or 2 (quantised keys with tangents, one
    // shared value and position record), or 4, 5 or 6 (keys without
    // tangents, with compression records). Other flags are a programming
    // error.
    std::vector<char> write(unsigned int flags) const;

    static bool isSupportedFlags(unsigned int flags);

private:
    static unsigned char _kind(const Curve& curve);

    std::vector<std::pair<std::string, const Curve*>> mCurves;
};

} // namespace Torvane
