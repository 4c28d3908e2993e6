#pragma once

#include "Math/CompressionRecord.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Torvane {

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "binary curve collections are read and written in host order, which must be little-endian"
#endif

// Unaligned little-endian access and quantisation for binary curve bodies.
// Readers only call these after checking the bytes are present.
class CurveBytes {
public:
    template <typename T>
    static T read(const char* buffer, unsigned int& offset)
    {
        T value;
        std::memcpy(&value, buffer + offset, sizeof(T));
        offset += sizeof(T);
        return value;
    }

    template <typename T>
    static void write(char* buffer, unsigned int& offset, T value)
    {
        std::memcpy(buffer + offset, &value, sizeof(T));
        offset += sizeof(T);
    }

    // q in 0..255 or 0..65535 back into the record's range.
    static float dequantize8(uint8_t q, const CompressionRecord& record)
    {
        const float step = (record.maximum - record.minimum) * 0.003921569f;
        return step * static_cast<float>(q) + record.minimum;
    }

    static float dequantize16(uint16_t q, const CompressionRecord& record)
    {
        const float step = (record.maximum - record.minimum) * 1.5259022e-5f;
        return step * static_cast<float>(q) + record.minimum;
    }

    // Nearest step, limited to 0..levels; an empty range or a value that is
    // not a number gives 0.
    static uint32_t quantize(float x, const CompressionRecord& record, uint32_t levels)
    {
        const float step = (record.maximum - record.minimum) / static_cast<float>(levels);
        if (!(step > 0.0f))
            return 0;
        const float q = std::floor((x - record.minimum) / step + 0.5f);
        if (!(q >= 0.0f))
            return 0;
        if (q >= static_cast<float>(levels))
            return levels;
        return static_cast<uint32_t>(q);
    }
};

} // namespace Torvane
