#pragma once

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Math/Curve.h"

#include <cstdint>
#include <string>

namespace Torvane {

class Node;

// Which curve pair a position-type request names.
enum NodeTrackLocalPos : int32_t {
    NTLP_POSITION = 0,
    NTLP_SCALE = 1,
};

enum NodeTrackLocalAngle : int32_t {
    NTLA_ANGLE = 0,
};

// Drives a node's local position, scale and angle (radians) by curves.
class NodeAnimationTrack {
public:
    enum Flags : uint32_t {
        FLAG_POSITION = 1,
        FLAG_SCALE = 2,
        FLAG_ANGLE = 4,
    };

    // The node must outlive the track.
    explicit NodeAnimationTrack(Node* node);
    // Shares the curves and the node; belongs to no animation.
    NodeAnimationTrack(const NodeAnimationTrack& other);
    NodeAnimationTrack& operator=(const NodeAnimationTrack&) = delete;
    ~NodeAnimationTrack();

    void setAnimation(Animation* animation) { mAnimation = animation; }

    // Curve requests through the curve manager, by curve name.
    void loadCurve(NodeTrackLocalPos which, const std::string& xName, const std::string& yName);
    void loadCurve(NodeTrackLocalAngle which, const std::string& name);
    void setCurve(NodeTrackLocalPos which, SharedPtr<Curve> x, SharedPtr<Curve> y);

    void apply(AnimationBlendMode blendMode, float time, float weight, float factor, bool screenSpace);

    // The angle brought into (-pi, pi].
    static float wrapAngle(float angle);

    float getLength() const { return mLength; }
    uint32_t getFlags() const { return mFlags; }
    Node* getNode() const { return mNode; }

private:
    void _curveFinishedLoading(void* data);
    void _extendLength(float length);

    uint32_t mFlags;
    float mLength;
    SharedPtr<Curve> mPositionX;
    SharedPtr<Curve> mPositionY;
    SharedPtr<Curve> mScaleX;
    SharedPtr<Curve> mScaleY;
    SharedPtr<Curve> mAngle;
    Animation* mAnimation;
    Node* mNode;
};

} // namespace Torvane
