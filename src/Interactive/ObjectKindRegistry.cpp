/*
 * Calls the register function of each object kind in turn, so that their words can be looked up in
 * ObjectKinds. A kind left out here, and not registered elsewhere, can't be built from a level:
 * find returns null for its word even if isKindWord knows it.
 */
#include "Interactive/ObjectKindRegistry.h"

#include "Interactive/AlgaeHider.h"
#include "Interactive/Bomb.h"
#include "Interactive/Collectible.h"
#include "Interactive/DirtyWall.h"
#include "Interactive/Fan.h"
#include "Interactive/FloaterKinds.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/IcyHot.h"
#include "Interactive/MysteryCave.h"
#include "Interactive/Spout.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "Interactive/YSwitch.h"

namespace Rururuvo {

// One line per kind: each kind's register function lives with its class.
void registerObjectKinds()
{
    registerSpoutKind();
    registerYSwitchKind();
    registerFluidConverterKind();
    registerBombKind();
    registerSwitchKind();
    registerFanKind();
    registerCollectibleKind();
    registerAlgaeHiderKind();
    registerDirtyWallKind();
    registerIcyHotKind();
    registerMysteryCaveKind();
    StarSeed::registerKind();
    registerFloaterKinds();
}

} // namespace Rururuvo
