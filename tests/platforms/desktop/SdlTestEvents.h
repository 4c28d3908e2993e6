#pragma once

#include <SDL.h>

// Events as SDL hands them to the host, for tests that feed the input chain.
namespace Rururuvo::Desktop::TestEvents {

inline SDL_Event keyDown(SDL_Keycode key)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    return event;
}

inline SDL_Event leftButton(Uint32 type, int x, int y)
{
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    return event;
}

} // namespace Rururuvo::Desktop::TestEvents
