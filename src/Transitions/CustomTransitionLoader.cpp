/*
 * Registers one callback with the engine's transition loader that answers every request with a
 * null transition.
 */
#include "Transitions/CustomTransitionLoader.h"

#include "Containers/SharedPtr.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Utilities/Callback.h"

namespace Rururuvo {

CustomTransitionLoader* CustomTransitionLoader::sInstance = nullptr;

void CustomTransitionLoader::init()
{
    // The instance doubles as the mark that the callback is already in the list.
    if (sInstance)
        return;
    sInstance = new CustomTransitionLoader();
    Torvane::TransitionLoader::mTransitionFunctions.push_back(Torvane::SharedPtr<Torvane::Callback>(
        new Torvane::MemberCallback<CustomTransitionLoader>(sInstance, &CustomTransitionLoader::transitionFromName)));
}

void CustomTransitionLoader::reset()
{
    // The callback holds this raw pointer, so it must leave the list before another request.
    delete sInstance;
    sInstance = nullptr;
}

void CustomTransitionLoader::transitionFromName(void* request)
{
    static_cast<Torvane::TransitionLoader::TransitionLoadParams*>(request)->transition = nullptr;
}

} // namespace Rururuvo
