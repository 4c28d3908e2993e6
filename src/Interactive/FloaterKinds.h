#pragma once

namespace Rururuvo {

// Enters the soft-body kinds ("floater", "waterballoon") in the level
// reader's kind table.
void registerFloaterKinds();

} // namespace Rururuvo
