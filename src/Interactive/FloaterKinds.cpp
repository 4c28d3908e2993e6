/*
 * Ties each soft-body kind name to a function that builds the object from its level entry, and
 * gives balloons a world callback and a hook for joining a spout.
 */
#include "Interactive/FloaterKinds.h"

#include "Interactive/Floater.h"
#include "Interactive/ObjectKinds.h"
#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "Utilities/Logger.h"
#include "World/World.h"

namespace Rururuvo {

void registerFloaterKinds()
{
    ObjectKind floater;
    floater.create = [](World&, const LevelObjectEntry& entry) -> InteractiveObject* {
        return new Floater(entry.position, entry.angle, entry.scale);
    };
    ObjectKinds::registerKind("floater", floater);

    ObjectKind balloon;
    balloon.create = [](World& world, const LevelObjectEntry& entry) -> InteractiveObject* {
        auto* object = new WaterBalloon(entry.position, entry.angle, entry.scale);
        object->mCallback = world.handler(&World::_waterBalloonCallback);
        return object;
    };
    // The target comes from level data and can be any object, so its type is checked before the
    // cast; a wrong one is logged and the balloon stays unattached. The object itself needs no
    // check, because this hook belongs to the balloon kind.
    balloon.attachToSpout = [](InteractiveObject* object, InteractiveObject* target) {
        if (target->mObjectType != InteractiveObject::OT_SPOUT) {
            Torvane::Logger::printf("WaterBalloon", Torvane::Logger::SEVERITY_ERROR,
                                    "%s: ConnectedSpout %s is no spout, skipped\n", object->getName(),
                                    target->getName());
            return;
        }
        static_cast<WaterBalloon*>(object)->attachToSpout(static_cast<Spout*>(target));
    };
    ObjectKinds::registerKind("waterballoon", balloon);
}

} // namespace Rururuvo
