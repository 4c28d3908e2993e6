#pragma once

#include "Math/Curve.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Torvane {

// Parses binary curve collection files (versions 1 and 2). Every length,
// count, kind and record selector is checked against the bytes present
// before it is used; a file that breaks any rule is refused whole with one
// log line and yields no curve.
class CurveCollectionReader {
public:
    static constexpr uint32_t MAGIC_V1 = 0xC081EC54u;
    static constexpr uint32_t MAGIC_V2 = 0xC081EC55u;

    struct NamedCurve {
        std::string name;
        std::unique_ptr<Curve> curve;
    };

    // Chooses the version by the magic word. The path only names the file
    // in log lines.
    static bool read(const std::string& path, const char* buffer, size_t length, std::vector<NamedCurve>& out);
    static bool readV1(const std::string& path, const char* buffer, size_t length, std::vector<NamedCurve>& out);
    static bool readV2(const std::string& path, const char* buffer, size_t length, std::vector<NamedCurve>& out);

private:
    class Cursor;

    static bool _fail(const std::string& path, const char* reason, std::vector<NamedCurve>& out);
    static bool _readName(Cursor& cursor, std::string& name);
};

} // namespace Torvane
