/*
 * Gives screens their default behaviour: event hooks that do nothing, so a screen overrides just
 * those it needs.
 */
#include "ScreenManagement/GameScreen.h"

namespace Torvane {

GameScreen::GameScreen(uint32_t name)
    : mName(name), mLeaving(false), mPoppable(true), mUpdateBelow(true), mWidgetManager(nullptr),
      mTransitionHold(false), mTransitionHoldOverride(false)
{
}

GameScreen::~GameScreen() {}

void GameScreen::recreateGraphicsContext() {}

void GameScreen::beingStacked() {}

void GameScreen::regainedTop() {}

void GameScreen::loadPropertyList(const PropertyList&) {}

void GameScreen::touchDown(int, Vector2) {}

void GameScreen::touchMoved(int, Vector2, Vector2) {}

void GameScreen::touchUp(int, Vector2) {}

void GameScreen::touchLost(int) {}

void GameScreen::backKeyPressed() {}

void GameScreen::accelerometerChanged(float, float, float) {}

// By default input stops at this screen; returning false lets ScreenManager offer it to the screen
// below.
bool GameScreen::consumesInput()
{
    return true;
}

void GameScreen::notifyTransitionPhaseChange(unsigned int) {}

int GameScreen::coveringLayer() const
{
    // Layers count from 0, so -1 covers none and the screens below are still drawn.
    return -1;
}

} // namespace Torvane
