/*
 * Runs a stack of game screens whose changes are queued and applied together at the start of an
 * update. Push, pop and stop requests become entries in mPrepList; a plain commit, or the middle
 * phase of a transition, opens the way for _goFlush to carry them out. Input visits the stack from
 * the top down and drawing from the bottom up. All state is static, the stack owns its screens and
 * the transition list owns its transitions.
 */
#include "ScreenManagement/ScreenManager.h"

#include "Graphics/Textures/TextureManager.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Sound/SoundManager.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"
#include "Math/ScreenCoord.h"

namespace Torvane {

namespace {

// One transition of each type the factory makes; a type it does not know is
// skipped.
template <typename Setup>
void startTransitions(const std::vector<unsigned int>& types, Setup setup)
{
    for (unsigned int type : types) {
        Transition* transition = TransitionLoader::createTransition(type);
        if (!transition)
            continue;
        // The list takes ownership here; update deletes the transition when it is done, or reset
        // does.
        ScreenManager::mTransitions.push_back(transition);
        setup(*transition);
    }
}

} // namespace

std::vector<GameScreen*> ScreenManager::mScreenStack;
std::vector<ScreenManager::ScreenOperationDetails> ScreenManager::mPrepList;
// Starts open, so the first changes need no commit. After a flush update sets it to hold, and
// later changes wait for a commit or a transition's middle.
ScreenManager::ScreenChangeMethod ScreenManager::mFlushMethod = ScreenManager::SCM_FLUSH;
std::multimap<uint32_t, SharedPtr<Callback>> ScreenManager::mLoaderFunctions;
// The first entry decides the phase for all that run with it.
std::vector<Transition*> ScreenManager::mTransitions;
SharedPtr<Callback> ScreenManager::mPreUpdateCallback;
SharedPtr<Callback> ScreenManager::mPostUpdateCallback;
SharedPtr<Callback> ScreenManager::mPreDrawCallback;
SharedPtr<Callback> ScreenManager::mPostDrawCallback;
SharedPtr<Callback> ScreenManager::mTouchFirstResponderCallback;
int ScreenManager::mLayerCount = 1;
bool ScreenManager::mSkipCoveredScreens = true;
bool ScreenManager::mBackKeyPressed = false;
uint32_t ScreenManager::mCurrentTransitionPhase = Transition::TP_NONE;
bool ScreenManager::sFlushing = false;
// Index of the first queued operation not yet taken by the running flush.
size_t ScreenManager::sFlushPosition = 0;

void ScreenManager::addScreenLoader(SharedPtr<Callback> loader, unsigned int priority)
{
    // A multimap keeps equal priorities in the order they were inserted.
    mLoaderFunctions.insert(std::make_pair(static_cast<uint32_t>(priority), loader));
}

void ScreenManager::pushScreen(unsigned int name)
{
    pushScreen(name, PropertyList());
}

void ScreenManager::pushScreen(unsigned int name, const PropertyList& properties)
{
    // Without a loader no screen could be made, so the request is dropped.
    if (mLoaderFunctions.empty())
        return;
    _queue(SO_PUSH, 1, name, properties, false);
}

void ScreenManager::popScreen(bool forced, bool atFront)
{
    _queue(forced ? SO_FORCED_POP : SO_POP, 1, 0, PropertyList(), atFront);
}

// The count is the stack size at the time of the call. With three screens up this queues three
// forced pops; screens still waiting in the queue are not counted.
void ScreenManager::popAllScreens()
{
    _queue(SO_FORCED_POP, static_cast<uint32_t>(mScreenStack.size()), 0, PropertyList(), false);
}

// Operations queued after this one stay in the list for a later flush, so one batch can be split
// in two.
void ScreenManager::stopFlush()
{
    _queue(SO_STOP, 1, 0, PropertyList(), false);
}

void ScreenManager::beginScreenChanges(ScreenChangeMethod method)
{
    mFlushMethod = method;
}

void ScreenManager::commitScreenChanges()
{
    mFlushMethod = SCM_FLUSH;
}

// Leaves the flush closed: the queued changes wait until the new transition reaches its middle
// phase.
void ScreenManager::commitScreenChanges(unsigned int type, float seconds)
{
    commitScreenChanges(std::vector<unsigned int>(1, type), seconds);
}

void ScreenManager::commitScreenChanges(unsigned int type, float seconds, const PropertyList& properties)
{
    commitScreenChanges(std::vector<unsigned int>(1, type), seconds, properties);
}

void ScreenManager::commitScreenChanges(const std::vector<unsigned int>& types, float seconds)
{
    startTransitions(types, [seconds](Transition& transition) { transition.setup(seconds); });
}

void ScreenManager::commitScreenChanges(const std::vector<unsigned int>& types, float seconds,
                                        const PropertyList& properties)
{
    startTransitions(types, [seconds, &properties](Transition& transition) { transition.setup(seconds, properties); });
}

GameScreen* ScreenManager::peekTop()
{
    return mScreenStack.empty() ? nullptr : mScreenStack.back();
}

GameScreen* ScreenManager::getScreenAt(int index)
{
    // A negative index turns into a huge value here, so the one comparison below catches both
    // ends.
    const size_t i = static_cast<size_t>(index);
    TORVANE_ASSERT("Torvane/src/ScreenManagement/ScreenManager", i < mScreenStack.size());
    return mScreenStack[i];
}

// Searches from the bottom, so with several screens of one name the lowest is found.
GameScreen* ScreenManager::getScreenWithName(unsigned int name)
{
    for (GameScreen* screen : mScreenStack)
        if (screen->mName == name)
            return screen;
    return nullptr;
}

bool ScreenManager::isTransitioning()
{
    return !mTransitions.empty();
}

void ScreenManager::recreateGraphicsContext()
{
    for (size_t i = 0; i < mScreenStack.size(); ++i)
        mScreenStack[i]->recreateGraphicsContext();
}

void ScreenManager::update(float elapsedSec)
{
    if (!mPrepList.empty() && mFlushMethod == SCM_FLUSH) {
        _goFlush();
        // Set after the flush, since _goFlush leaves the method open when it gets through the
        // whole queue.
        mFlushMethod = SCM_HOLD;
    }

    if (mPreUpdateCallback.get())
        mPreUpdateCallback->invoke(&elapsedSec);

    // Read after the flush, so that the back key and the update reach the new top screen.
    GameScreen* top = peekTop();
    if (mBackKeyPressed) {
        // Cleared before the call, so the press is used up even with no screen to take it.
        mBackKeyPressed = false;
        if (top)
            top->backKeyPressed();
    }

    for (size_t i = mScreenStack.size(); i > 0; --i) {
        GameScreen* screen = mScreenStack[i - 1];
        screen->update(elapsedSec, screen == top);
        // A screen with mUpdateBelow off freezes everything beneath it.
        if (!screen->mUpdateBelow)
            break;
    }

    if (mPostUpdateCallback.get())
        mPostUpdateCallback->invoke(&elapsedSec);

    _updateTransitions(elapsedSec, top);
}

// Advances the running transitions together and acts on the first one's phase: the middle opens
// the flush for the next update, and done deletes them.
void ScreenManager::_updateTransitions(float elapsedSec, GameScreen* top)
{
    if (mTransitions.empty())
        return;
    // The top screen can hold the transition where it is, for example while it is not ready to be
    // shown, unless its override is set.
    if (top && top->mTransitionHold && !top->mTransitionHoldOverride)
        return;

    // A screen told of the phase may commit a new transition; only the ones
    // that ran here are finished by this phase.
    const size_t running = mTransitions.size();
    const uint32_t phase = mTransitions[0]->update(elapsedSec);
    for (size_t i = 1; i < running; ++i)
        mTransitions[i]->update(elapsedSec);

    // Screens hear of a phase once, when it begins, not on each update it lasts.
    if (phase != mCurrentTransitionPhase)
        for (size_t i = mScreenStack.size(); i > 0; --i)
            mScreenStack[i - 1]->notifyTransitionPhaseChange(phase);

    if (phase == Transition::TP_DONE) {
        for (size_t i = running; i > 0; --i)
            delete mTransitions[i - 1];
        // Just the ones that ran are removed, so a transition added during the notification moves
        // to the front and drives the next phases.
        mTransitions.erase(mTransitions.begin(), mTransitions.begin() + static_cast<std::ptrdiff_t>(running));
    } else if (phase == Transition::TP_MIDDLE) {
        mFlushMethod = SCM_FLUSH;
    }
    mCurrentTransitionPhase = phase;
}

void ScreenManager::draw(unsigned int mode)
{
    if ((mode & DM_PRE_DRAW) && mPreDrawCallback.get())
        mPreDrawCallback->invoke(nullptr);

    // Each layer is drawn through the whole visible stack before the next layer starts, so a
    // higher layer of a low screen lies over a lower layer of the top screen.
    if (mode & DM_SCREENS)
        for (int layer = 0; layer < mLayerCount; ++layer)
            for (size_t i = _firstVisibleScreen(layer); i < mScreenStack.size(); ++i)
                mScreenStack[i]->draw(layer);

    // Last first, so the phase-driving transition ends up on top.
    if (mode & DM_TRANSITIONS)
        for (size_t i = mTransitions.size(); i > 0; --i)
            mTransitions[i - 1]->draw();

    if ((mode & DM_POST_DRAW) && mPostDrawCallback.get())
        mPostDrawCallback->invoke(nullptr);
}

// Finds the highest screen that covers the layer, since what lies beneath it would not show. With
// covering layers 0, 1 and -1 from the bottom up, layers 0 and 1 start at index 1, while layer 2
// is covered by none and starts at 0.
size_t ScreenManager::_firstVisibleScreen(int layer)
{
    if (!mSkipCoveredScreens)
        return 0;
    for (size_t i = mScreenStack.size(); i > 0; --i)
        if (mScreenStack[i - 1]->coveringLayer() >= layer)
            return i - 1;
    return 0;
}

// Touch positions come in as fractions of the screen: (0.5, 0.5) on 800 by 600 becomes (400, 300).
void ScreenManager::touchDown(int fingerId, Vector2 position)
{
    _dispatchTouch(TE_DOWN, fingerId, position * ScreenCoord::sScreenSize, Vector2::Zero);
}

void ScreenManager::touchMoved(int fingerId, Vector2 position, Vector2 previousPosition)
{
    _dispatchTouch(TE_MOVED, fingerId, position * ScreenCoord::sScreenSize,
                   previousPosition * ScreenCoord::sScreenSize);
}

void ScreenManager::touchUp(int fingerId, Vector2 position)
{
    _dispatchTouch(TE_UP, fingerId, position * ScreenCoord::sScreenSize, Vector2::Zero);
}

void ScreenManager::_dispatchTouch(uint32_t event, int fingerId, Vector2 position, Vector2 previousPosition)
{
    // The first responder is asked even while a transition runs, and can keep the touch from the
    // screens.
    if (mTouchFirstResponderCallback.get()) {
        TouchResponderParams params = {event, position, previousPosition, fingerId, false};
        mTouchFirstResponderCallback->invoke(&params);
        if (params.consumed)
            return;
    }
    // Screens are covered or changing: a touch now would act on the wrong one.
    if (!mTransitions.empty())
        return;

    for (size_t i = mScreenStack.size(); i > 0; --i) {
        GameScreen* screen = mScreenStack[i - 1];
        if (event == TE_DOWN)
            screen->touchDown(fingerId, position);
        else if (event == TE_MOVED)
            screen->touchMoved(fingerId, position, previousPosition);
        else
            screen->touchUp(fingerId, position);
        // Checked after the screen has had the event, so a consuming screen gets it and those
        // below do not.
        if (screen->consumesInput())
            return;
    }
}

// Unlike touches, this also reaches the screens during a transition.
void ScreenManager::accelerometerChanged(float x, float y, float z)
{
    for (size_t i = mScreenStack.size(); i > 0; --i) {
        GameScreen* screen = mScreenStack[i - 1];
        screen->accelerometerChanged(x, y, z);
        if (screen->consumesInput())
            return;
    }
}

// Takes the screens down from the top, calling exit on each, and puts the state back to its
// starting values, loaders and callbacks included.
void ScreenManager::reset()
{
    while (!mScreenStack.empty()) {
        GameScreen* screen = mScreenStack.back();
        mScreenStack.pop_back();
        screen->exit();
        delete screen;
    }
    for (size_t i = mTransitions.size(); i > 0; --i)
        delete mTransitions[i - 1];
    mTransitions.clear();
    // Cleared after the screens have exited, so that requests they queue on the way out are
    // dropped as well.
    mPrepList.clear();
    mFlushMethod = SCM_FLUSH;
    mLoaderFunctions.clear();
    mPreUpdateCallback.reset();
    mPostUpdateCallback.reset();
    mPreDrawCallback.reset();
    mPostDrawCallback.reset();
    mTouchFirstResponderCallback.reset();
    mLayerCount = 1;
    mSkipCoveredScreens = true;
    mBackKeyPressed = false;
    mCurrentTransitionPhase = Transition::TP_NONE;
    sFlushing = false;
    sFlushPosition = 0;
}

void ScreenManager::_queue(uint32_t operation, uint32_t count, uint32_t name, const PropertyList& properties,
                           bool atFront)
{
    ScreenOperationDetails details = {operation, count, name, properties};
    if (!atFront) {
        mPrepList.push_back(details);
        return;
    }
    // During a flush the front of the queue is the first operation not yet
    // applied; inserting before it would replay the ones already done.
    const size_t front = sFlushing ? sFlushPosition : 0;
    mPrepList.insert(mPrepList.begin() + static_cast<std::ptrdiff_t>(front), details);
}

// Applies the queue in order, including what is added while it runs. A stop operation ends it
// early and keeps the rest.
void ScreenManager::_goFlush()
{
    sFlushing = true;
    sFlushPosition = 0;
    // By position and by copy: screens entered or exited here may queue more.
    while (sFlushPosition < mPrepList.size()) {
        // An insert into the list may move its entries in memory, so a reference would not survive
        // the calls below.
        const ScreenOperationDetails op = mPrepList[sFlushPosition];
        // Moved on before the operation runs, so that a request made at the front meanwhile lands
        // behind the current one.
        ++sFlushPosition;
        switch (op.operation) {
        case SO_POP:
        case SO_FORCED_POP:
            for (uint32_t n = 0; n < op.count; ++n)
                _popScreen(op.operation == SO_FORCED_POP);
            break;
        case SO_PUSH:
        case SO_SWAP: {
            GameScreen* screen = _loadScreen(op.screenName);
            if (!screen) {
                Logger::printf("Torvane", Logger::SEVERITY_FATAL,
                               "ERROR loading screen with name [%u], loader returned NULL.\n", op.screenName);
                // Leaves the switch, not the loop: the failed screen is skipped and the following
                // operations still run.
                break;
            }
            // Properties are handed over before enter is called, so the screen can rely on them
            // there.
            screen->loadPropertyList(op.properties);
            if (op.operation == SO_PUSH)
                _pushScreen(screen);
            else
                _swapScreen(screen);
            break;
        }
        case SO_STOP:
            // Removes the finished operations and the stop itself, so the next flush begins with
            // the one after it.
            mPrepList.erase(mPrepList.begin(), mPrepList.begin() + static_cast<std::ptrdiff_t>(sFlushPosition));
            mFlushMethod = SCM_HOLD;
            sFlushing = false;
            return;
        default:
            break;
        }
    }
    mPrepList.clear();
    mFlushMethod = SCM_FLUSH;
    sFlushing = false;
}

// Asks the loaders from the lowest priority number up; the first to fill in params.screen wins.
// Null means none knew the name.
GameScreen* ScreenManager::_loadScreen(uint32_t name)
{
    for (const auto& entry : mLoaderFunctions) {
        if (!entry.second.get())
            continue;
        ScreenLoadParams params = {name, nullptr};
        entry.second->invoke(&params);
        if (params.screen)
            return params.screen;
    }
    return nullptr;
}

// The new screen enters before it is on the stack, so during enter and beingStacked peekTop still
// gives the old top.
void ScreenManager::_pushScreen(GameScreen* screen)
{
    screen->enter();
    if (!mScreenStack.empty())
        mScreenStack.back()->beingStacked();
    mScreenStack.push_back(screen);
}

void ScreenManager::_popScreen(bool forced)
{
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "ScreenManager::_popScreen\n");
    // Surplus pops are harmless: they end here once the stack is empty.
    if (mScreenStack.empty())
        return;
    // A screen that refuses to be popped stays and is told it is on top again; a forced pop
    // ignores the refusal.
    if (!forced && !mScreenStack.back()->mPoppable) {
        mScreenStack.back()->regainedTop();
        return;
    }
    _removeTop();
    if (!mScreenStack.empty())
        mScreenStack.back()->regainedTop();
}

// The old top leaves before the new screen enters, so the two never hold
// their resources at the same time; the screen below was covered already and
// is not told again.
void ScreenManager::_swapScreen(GameScreen* screen)
{
    Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "ScreenManager::_swapScreen - new screen: %u\n",
                   screen->mName);
    if (!mScreenStack.empty())
        _removeTop();
    screen->enter();
    mScreenStack.push_back(screen);
}

// Needs a stack that is not empty; both callers check this first. The screen is still on top while
// it exits and is deleted once it is off the stack.
void ScreenManager::_removeTop()
{
    GameScreen* screen = mScreenStack.back();
    screen->exit();
    mScreenStack.pop_back();
    delete screen;
    // Comes after the delete, when the screen no longer holds on to its textures and sounds.
    TextureManager::getManager()->memoryWarning(false);
    SoundManager::getInstancePtr()->optimize(false);
}

} // namespace Torvane
