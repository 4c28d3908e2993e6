#include "Interactive/ObjectKindRegistry.h"

#include "Interactive/FloaterKinds.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Spout.h"
#include "Interactive/YSwitch.h"

namespace Rururuvo {

// One line per kind: each kind's register function lives with its class.
void registerObjectKinds()
{
    registerSpoutKind();
    registerYSwitchKind();
    registerFluidConverterKind();
    registerFloaterKinds();
}

} // namespace Rururuvo
