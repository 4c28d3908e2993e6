/*
 * Releases the held device sound, if any, when the resource is destroyed.
 */
#include "Sound/SoundResource.h"

#include "Sound/AudioDeviceSound.h"

namespace Torvane {

SoundResource::~SoundResource()
{
    if (mSound)
        mSound->release();
}

} // namespace Torvane
