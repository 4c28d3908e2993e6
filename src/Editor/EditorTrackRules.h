#pragma once

namespace Rururuvo {

// How many steps a row of track pieces takes between two objects.
namespace EditorTrackRules {

// The number c of steps of pieceLength from the start: the last step puts
// the end object, the others pieces. A remainder under half a piece is left
// out rather than stretched to
// (half a piece, to the rounding of a sprite's size, is stretched to). 0 when nothing can be laid: a piece no
// longer than 0, ends at one point, or more steps than maxSteps.
int stepCount(float distance, float pieceLength, int maxSteps);

} // namespace EditorTrackRules

} // namespace Rururuvo
