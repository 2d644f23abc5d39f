// SPDX-License-Identifier: MIT
// The window's events: SDL's keys, already numbered as the frontend's key
// codes, and the first gamepad.
#include "keymap.h"
#include "sdlstub.h"

#include <SDL.h>

// SDL 1.2 numbers its keys as the key map does (keymap.h), so a key's code
// goes through as it is, and the frontend's key names table (keynames.h)
// names it as it names the browser's.
static constexpr bool sameKey(SDLKey sdl, int code) {
	return (int)sdl == code;
}
// Checked at compile time for the listed keys only. F1 and F12 are both tested, the latter as
// KEYCODE_F1 + 11, because the map counts the function keys up from F1.
static_assert(sameKey(SDLK_LEFT, KEYCODE_LEFT) && sameKey(SDLK_RIGHT, KEYCODE_RIGHT) && sameKey(SDLK_UP, KEYCODE_UP) &&
                  sameKey(SDLK_DOWN, KEYCODE_DOWN) && sameKey(SDLK_RETURN, KEYCODE_RETURN) &&
                  sameKey(SDLK_PAUSE, KEYCODE_PAUSE) && sameKey(SDLK_ESCAPE, KEYCODE_ESCAPE) &&
                  sameKey(SDLK_SPACE, KEYCODE_SPACE) && sameKey(SDLK_PLUS, KEYCODE_PLUS) &&
                  sameKey(SDLK_MINUS, KEYCODE_MINUS) && sameKey(SDLK_a, KEYCODE_A) && sameKey(SDLK_1, KEYCODE_1) &&
                  sameKey(SDLK_F1, KEYCODE_F1) && sameKey(SDLK_F12, KEYCODE_F1 + 11) &&
                  sameKey(SDLK_KP0, KEYCODE_KP0) && sameKey(SDLK_KP_EQUALS, KEYCODE_KP_EQUALS) &&
                  sameKey(SDLK_PAGEDOWN, KEYCODE_PAGEDOWN) && sameKey(SDLK_NUMLOCK, KEYCODE_NUMLOCK) &&
                  sameKey(SDLK_LALT, KEYCODE_LALT) && sameKey(SDLK_RSUPER, KEYCODE_RSUPER) &&
                  sameKey(SDLK_MENU, KEYCODE_MENU),
              "SDL's key codes are the key map's");

// SDL's masks cover the left and right key of each pair, so left Ctrl with right Shift gives
// KEYMOD_CTRL | KEYMOD_SHIFT. Lock states such as Num Lock are dropped.
static uint8 modsOf(SDLMod mod) {
	return (uint8)(((mod & KMOD_SHIFT) ? KEYMOD_SHIFT : 0) | ((mod & KMOD_CTRL) ? KEYMOD_CTRL : 0) |
	               ((mod & KMOD_ALT) ? KEYMOD_ALT : 0) | ((mod & KMOD_META) ? KEYMOD_META : 0));
}

// Empties SDL's queue in arrival order, handing each event to the frontend's handler for its kind.
// Quit events that pollQuit took out earlier are already recorded in the same _input.quit.
void SDLStub::readEvents() {
	SDL_Event ev;
	while (SDL_PollEvent(&ev)) {
		switch (ev.type) {
			case SDL_QUIT:
				_input.quit = true;
				break;
			case SDL_JOYHATMOTION:
				if (ev.jhat.which == 0 && ev.jhat.hat == 0) {
					// A hat event carries the whole position, so the set is rebuilt from zero:
					// left-up gives DIR_LEFT | DIR_UP, and a centred hat gives 0, which releases
					// both.
					uint8 dirs = 0;
					dirs |= (ev.jhat.value & SDL_HAT_LEFT) ? PlayerInput::DIR_LEFT : 0;
					dirs |= (ev.jhat.value & SDL_HAT_RIGHT) ? PlayerInput::DIR_RIGHT : 0;
					dirs |= (ev.jhat.value & SDL_HAT_UP) ? PlayerInput::DIR_UP : 0;
					dirs |= (ev.jhat.value & SDL_HAT_DOWN) ? PlayerInput::DIR_DOWN : 0;
					padHat(dirs);
				}
				break;
			case SDL_JOYAXISMOTION:
				if (ev.jaxis.which == 0) {
					padAxis(ev.jaxis.axis, ev.jaxis.value);
				}
				break;
			case SDL_JOYBUTTONDOWN:
			case SDL_JOYBUTTONUP:
				if (ev.jbutton.which == 0) {
					padButton(ev.jbutton.button, ev.type == SDL_JOYBUTTONDOWN);
				}
				break;
			case SDL_KEYDOWN:
			case SDL_KEYUP:
				// init turns on key repeat, so a held key comes here as several downs before its
				// one up.
				keyEvent((uint16)ev.key.keysym.sym, modsOf(ev.key.keysym.mod), ev.type == SDL_KEYDOWN);
				break;
			case SDL_MOUSEBUTTONDOWN:
				// Only the press counts, and its position is passed in surface pixels, not divided
				// by the scale.
				if (ev.button.button == SDL_BUTTON_LEFT) {
					tapEvent(ev.button.x, ev.button.y);
				}
				break;
			case SDL_VIDEORESIZE:
				resized((uint32)ev.resize.w, (uint32)ev.resize.h);
				break;
			default:
				break;
		}
	}
}
