#pragma once

#include "Utilities/PropertyList.h"

namespace Rururuvo {

// Sends an application message on the bus; the host answers requests while
// this runs.
void sendToHost(int id, const Torvane::PropertyList& properties = Torvane::PropertyList());

} // namespace Rururuvo
