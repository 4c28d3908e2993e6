#pragma once

namespace Rururuvo {

// Enters every built object kind in ObjectKinds, so that level files can
// place them. Runs once at game start; running it again re-registers the
// same kinds and changes nothing.
void registerObjectKinds();

} // namespace Rururuvo
