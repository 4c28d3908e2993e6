#pragma once

#include "Containers/DynamicArray.h"
#include "Math/CompressionRecord.h"
#include "Math/CurveKey.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

struct _xmlNode;

namespace Torvane {

// Stored as a 32-bit word in binary curve collections.
enum class CurveLoopType : uint32_t {
    Constant = 0,
    Cycle = 1,
    CycleOffset = 2,
    Oscillate = 3,
    Linear = 4,
};

// Maps a time to a value through keys in strictly increasing position; before
// the first and after the last key the pre- and post-loop rules continue it.
class Curve {
public:
    Curve();
    // Plain binary body; offset is advanced past it. The caller has checked
    // that the whole body lies inside the buffer.
    Curve(const char* buffer, unsigned int& offset);
    // Compressed binary body (flags of the collection header).
    Curve(const char* buffer, unsigned int& offset, unsigned int flags, const CompressionRecord& positions,
          const CompressionRecord& values);
    virtual ~Curve();

    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;

    // Returns false when the element is not a curve of this kind.
    virtual bool loadFromXmlNode(_xmlNode* node) = 0;

    virtual unsigned int getWriteSize(unsigned int flags) const;
    // The ranges need at least one key.
    virtual std::pair<float, float> getMinMaxNonTimeValue() const;
    virtual std::pair<float, float> getMinMaxKeyValue() const;
    virtual std::pair<float, float> getMinMaxKeyPosition() const;
    virtual unsigned int writeToBuffer(char* buffer) const;
    virtual unsigned int writeToBuffer(char* buffer, unsigned int flags, const CompressionRecord& positions,
                                       const CompressionRecord& values) const;
    virtual void computeTangents();

    float evaluate(float time) const;
    // Keys out of order are refused with a log line.
    void addCurveKey(const CurveKey& key);
    float getLastTime() const;
    // The parameter within the segment that holds the time; from and to are
    // the indices of its two keys.
    float findSegment(float time, int& from, int& to) const;

    size_t getNumKeys() const { return mKeys.size(); }
    const CurveKey& getKey(size_t index) const { return mKeys[index]; }
    CurveLoopType getPreLoop() const { return mPreLoop; }
    CurveLoopType getPostLoop() const { return mPostLoop; }
    void setPreLoop(CurveLoopType loop) { mPreLoop = loop; }
    void setPostLoop(CurveLoopType loop) { mPostLoop = loop; }
    float getTimeRange() const { return mTimeRange; }
    float getInverseTimeRange() const { return mInverseTimeRange; }

    // A new curve of the kind the root element names, or null. The caller
    // owns it.
    static Curve* loadFromXml(_xmlNode* root);
    static CurveLoopType curveLoopTypeFromString(const std::string& word);

    // Collection header flags.
    enum : unsigned int {
        FLAG_QUANTIZE_8 = 1,
        FLAG_QUANTIZE_16 = 2,
        FLAG_COMPRESSION_RECORDS = 4,
    };
    // Bytes per key of the generic compressed layouts; 0 for flags that
    // select none (flags 0 selects the plain body).
    static unsigned int compressedKeyBytes(unsigned int flags);
    static uint64_t plainBodySize(uint64_t numKeys) { return 4 + 24 * numKeys + 16; }

protected:
    virtual float _evaluateCurve(float time, float offset) const = 0;

    void _readPlainBody(const char* buffer, unsigned int& offset);
    void _readCompressedKeys(const char* buffer, unsigned int& offset, unsigned int flags,
                             const CompressionRecord& positions, const CompressionRecord& values);
    unsigned int _writePlainBody(char* buffer) const;
    unsigned int _writeCompressedKeys(char* buffer, unsigned int flags, const CompressionRecord& positions,
                                      const CompressionRecord& values) const;

    // Shared by the XML readers: "%f"-like parsing in the C locale; what
    // does not parse reads as 0. Returns where parsing stopped.
    static const char* _parseFloat(const char* text, float& out);
    static float _floatAttribute(_xmlNode* node, const char* name);
    static std::string _contentText(_xmlNode* node);
    // Sets the pre- or post-loop from a "PreLoop"/"PostLoop" element: its
    // text in the XnaContent layout, its "value" attribute otherwise.
    void _readLoopElement(_xmlNode* node, bool fromText, bool log);
    // The attribute layout the linear, tweened and Bezier kinds share:
    // PreLoop/PostLoop with a "value" attribute, and Keys holding Key
    // elements. Each key goes to readKey with its position and value read
    // and its element to read the rest from; keysRead follows every Keys.
    void _readAttributeLayout(_xmlNode* root, bool logLoops,
                              const std::function<void(_xmlNode* keyNode, CurveKey& key)>& readKey,
                              const std::function<void()>& keysRead);

    DynamicArray<CurveKey> mKeys;
    CurveLoopType mPreLoop;
    CurveLoopType mPostLoop;
    float mTimeRange;
    float mInverseTimeRange;

private:
    float _loop(CurveLoopType loop, float time, const CurveKey& first, const CurveKey& last, bool before) const;
};

} // namespace Torvane
