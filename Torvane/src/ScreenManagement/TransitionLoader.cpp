/*
 * Turns a transition type into a new object by asking a list of callbacks in order until one
 * supplies a transition. The list begins with the built-in factory alone, and reset returns it to
 * that state.
 */
#include "ScreenManagement/TransitionLoader.h"

#include "ScreenManagement/Transition_Block.h"
#include "ScreenManagement/Transition_Fade.h"
#include "ScreenManagement/Transition_Iris.h"
#include "ScreenManagement/Transition_Slide.h"
#include "ScreenManagement/Transition_WidgetSlide.h"
#include "ScreenManagement/Transition_Wipe.h"

namespace Torvane {

std::vector<SharedPtr<Callback>> TransitionLoader::mTransitionFunctions(
    1, SharedPtr<Callback>(new Callback(&TransitionLoader::transitionFromNameDefault)));

// Returns nullptr when no callback knows the type. Nothing here keeps the pointer, so the caller
// takes over the object.
Transition* TransitionLoader::createTransition(unsigned int type)
{
    for (size_t i = 0; i < mTransitionFunctions.size(); ++i) {
        if (!mTransitionFunctions[i].get())
            continue;
        // Built afresh for each callback, so one that leaves the transition field untouched counts
        // as declining.
        TransitionLoadParams params = {type, nullptr};
        mTransitionFunctions[i]->invoke(&params);
        if (params.transition)
            return params.transition;
    }
    return nullptr;
}

void TransitionLoader::transitionFromNameDefault(void* params)
{
    TransitionLoadParams* load = static_cast<TransitionLoadParams*>(params);
    switch (load->type) {
    case TT_WIPE:
        load->transition = new Transition_Wipe();
        break;
    case TT_FADE:
        load->transition = new Transition_Fade();
        break;
    case TT_BLOCK:
        load->transition = new Transition_Block();
        break;
    case TT_SLIDE:
        load->transition = new Transition_Slide();
        break;
    case TT_IRIS:
        load->transition = new Transition_Iris();
        break;
    case TT_WIDGET_SLIDE:
        load->transition = new Transition_Widget_Slide();
        break;
    default:
        // Null makes createTransition move on to the next callback.
        load->transition = nullptr;
        break;
    }
}

void TransitionLoader::reset()
{
    // Drops every other callback in the list.
    mTransitionFunctions.assign(1, SharedPtr<Callback>(new Callback(&TransitionLoader::transitionFromNameDefault)));
}

} // namespace Torvane
