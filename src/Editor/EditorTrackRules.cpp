#include "Editor/EditorTrackRules.h"

#include <cmath>

namespace Rururuvo {

namespace EditorTrackRules {

namespace {

const float kRounding = 1e-4f;

} // namespace

int stepCount(float distance, float pieceLength, int maxSteps)
{
    if (!(pieceLength > 0.0f) || !(distance > 0.0f) || !std::isfinite(distance))
        return 0;
    const float steps = distance / pieceLength + 1.0f;
    if (!(steps <= static_cast<float>(maxSteps) + 1.0f))
        return 0;
    int count = static_cast<int>(steps);
    // A piece's length comes from a sprite size times a scale: a remainder
    // of half a piece within that rounding counts as half a piece.
    const float remainder = std::fmod(distance, pieceLength);
    if (count > 1 && remainder < pieceLength * (0.5f - kRounding))
        --count;
    return count > maxSteps ? 0 : count;
}

} // namespace EditorTrackRules

} // namespace Rururuvo
