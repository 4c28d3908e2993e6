/*
 * Drives the local position, scale and angle of one scene node from curves. loadCurve and setCurve
 * choose the channels by setting a flag for each, and apply evaluates the flagged ones at a given
 * time, scales them by weight and either overwrites the node's values or offsets them. The track's
 * length is the latest end time among its curves; it grows as curves arrive and is passed on to
 * the owning animation. A copy of the track shares its curves and node.
 */
#include "Animation/NodeAnimationTrack.h"

#include "Animation/Animation.h"
#include "Math/CurveManager.h"
#include "SceneGraph/Node.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

namespace {

const char* const kWhere = "Torvane/src/Animation/NodeAnimationTrack";
const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

} // namespace

NodeAnimationTrack::NodeAnimationTrack(Node* node) : mFlags(0), mLength(0.0f), mAnimation(nullptr), mNode(node)
{
    TORVANE_ASSERT(kWhere, node != nullptr);
}

// The copy belongs to no animation until one takes it in.
NodeAnimationTrack::NodeAnimationTrack(const NodeAnimationTrack& other)
    : mFlags(other.mFlags)
    , mLength(other.mLength)
    , mPositionX(other.mPositionX)
    , mPositionY(other.mPositionY)
    , mScaleX(other.mScaleX)
    , mScaleY(other.mScaleY)
    , mAngle(other.mAngle)
    , mAnimation(nullptr)
    , mNode(other.mNode)
{
}

NodeAnimationTrack::~NodeAnimationTrack() {}

void NodeAnimationTrack::loadCurve(NodeTrackLocalPos which, const std::string& xName, const std::string& yName)
{
    TORVANE_ASSERT(kWhere, which == NTLP_POSITION || which == NTLP_SCALE);
    SharedPtr<Callback> callback(
        new MemberCallback<NodeAnimationTrack>(this, &NodeAnimationTrack::_curveFinishedLoading));
    CurveManager* curves = CurveManager::getManager();
    if (which == NTLP_POSITION) {
        mFlags |= FLAG_POSITION;
        curves->getCurve(&mPositionX, xName, callback);
        curves->getCurve(&mPositionY, yName, callback);
    } else {
        mFlags |= FLAG_SCALE;
        curves->getCurve(&mScaleX, xName, callback);
        curves->getCurve(&mScaleY, yName, callback);
    }
}

void NodeAnimationTrack::loadCurve(NodeTrackLocalAngle which, const std::string& name)
{
    TORVANE_ASSERT(kWhere, which == NTLA_ANGLE);
    mFlags |= FLAG_ANGLE;
    SharedPtr<Callback> callback(
        new MemberCallback<NodeAnimationTrack>(this, &NodeAnimationTrack::_curveFinishedLoading));
    CurveManager::getManager()->getCurve(&mAngle, name, callback);
}

void NodeAnimationTrack::setCurve(NodeTrackLocalPos which, SharedPtr<Curve> x, SharedPtr<Curve> y)
{
    TORVANE_ASSERT(kWhere, which == NTLP_POSITION || which == NTLP_SCALE);
    TORVANE_ASSERT(kWhere, x && y);
    if (which == NTLP_POSITION) {
        mFlags |= FLAG_POSITION;
        mPositionX = x;
        mPositionY = y;
    } else {
        mFlags |= FLAG_SCALE;
        mScaleX = x;
        mScaleY = y;
    }
    // The pair lasts as long as its longer curve: ends at 1.5 and 2.0 make the track at least 2.0
    // long.
    _extendLength(std::max(x->getLastTime(), y->getLastTime()));
}

void NodeAnimationTrack::_curveFinishedLoading(void* data)
{
    const CurveManager::CurveLoadedParameters& params = *static_cast<CurveManager::CurveLoadedParameters*>(data);
    if (!params.curve) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                       "ERROR: node animation track for [%s] got no curve [%s]; it reads 0\n", mNode->getName(),
                       params.path.c_str());
        return;
    }
    _extendLength(params.curve->getLastTime());
}

// Never shortens the track, so the order in which curves arrive doesn't matter. The animation is
// told the length of the whole track, not that of the new curve.
void NodeAnimationTrack::_extendLength(float length)
{
    mLength = std::max(mLength, length);
    if (mAnimation)
        mAnimation->extendLength(mLength);
}

// Brings an angle in radians into the range above -pi up to and including pi: 4.0 becomes about
// -2.283, and exactly -pi becomes pi.
float NodeAnimationTrack::wrapAngle(float angle)
{
    // Far out, a turn at a time would take for ever, or never change a value
    // too large for a turn to register.
    if (std::fabs(angle) > 4.0f * kTwoPi)
        angle = std::fmod(angle, kTwoPi);
    // fmod keeps the sign and leaves less than one turn: 30.0 becomes about 4.867, and one step
    // here makes it -1.416. A NaN fails both loop tests and is returned as it is.
    while (angle > kPi)
        angle -= kTwoPi;
    while (angle <= -kPi)
        angle += kTwoPi;
    return angle;
}

void NodeAnimationTrack::apply(AnimationBlendMode blendMode, float time, float weight, float factor,
                               bool screenSpace)
{
    TORVANE_ASSERT(kWhere, blendMode == ABM_SET || blendMode == ABM_ADD);
    const float k = factor * weight;
    // In a blend the ABM_SET track must run before the ABM_ADD one, or its plain write would wipe
    // out the offset.
    const bool set = blendMode == ABM_SET;
    if (mFlags & FLAG_POSITION) {
        const Vector2 position(mPositionX->evaluate(time) * k, mPositionY->evaluate(time) * k);
        if (set)
            mNode->setLocalPosition(position);
        else
            mNode->applyPositionOffset(position);
    }
    if (mFlags & FLAG_SCALE) {
        const Vector2 scale(mScaleX->evaluate(time) * k, mScaleY->evaluate(time) * k);
        if (set)
            mNode->setLocalScale(scale);
        else
            mNode->applyScaleOffset(scale);
    }
    if (mFlags & FLAG_ANGLE) {
        // Only the angle changes its sense in screen space (y points down).
        const float sign = screenSpace ? -1.0f : 1.0f;
        // The angle is wrapped before it is weighted: with k at 0.5, a curve value of 2 pi + 0.2
        // gives 0.1, not pi + 0.1.
        const float angle = sign * k * wrapAngle(mAngle->evaluate(time));
        if (set)
            mNode->setLocalAngle(angle);
        else
            mNode->applyAngleOffset(angle);
    }
}

} // namespace Torvane
