// The key map of the platforms built on SDL 1.2 (the native window and the
// browser's SDL emulation): which key sets which PlayerInput field. Each
// platform compiles it against its own <SDL.h>, so the key codes are that
// SDL's own.
#ifndef ORV_SDLKEYS_H
#define ORV_SDLKEYS_H

#include "systemstub.h"

#include <SDL.h>

// Applies a key going down. Returns true for the key that pauses or resumes
// the sound output, which the platform itself handles.
inline bool sdlKeyDown(PlayerInput &in, SDLKey sym) {
	in.typedChar = (uint8)sym;
	switch (sym) {
		case SDLK_LEFT:
			in.directions |= PlayerInput::DIR_LEFT;
			break;
		case SDLK_RIGHT:
			in.directions |= PlayerInput::DIR_RIGHT;
			break;
		case SDLK_UP:
		case SDLK_MINUS:
			in.directions |= PlayerInput::DIR_UP;
			break;
		case SDLK_DOWN:
			in.directions |= PlayerInput::DIR_DOWN;
			break;
		case SDLK_RETURN:
		case SDLK_PLUS:
			in.action = true;
			break;
		case SDLK_SPACE:
		case SDLK_r:
			in.codeEntry = true;
			break;
		case SDLK_PAUSE:
		case SDLK_p:
			in.pause = true;
			break;
		case SDLK_ESCAPE:
			in.quit = true;
			break;
		case SDLK_d:
		case SDLK_o:
			in.saveRequest = true;
			break;
		case SDLK_c:
		case SDLK_q:
			in.loadRequest = true;
			break;
		case SDLK_e:
			in.turboToggle = true;
			break;
		case SDLK_f:
			return true;
		case SDLK_F2:
			in.slotDelta = (int8)(in.slotDelta > -128 ? in.slotDelta - 1 : -128);
			break;
		case SDLK_F3:
			in.slotDelta = (int8)(in.slotDelta < 127 ? in.slotDelta + 1 : 127);
			break;
		default:
			break;
	}
	return false;
}

// Applies a key coming up: only the held keys (directions, action) change.
inline void sdlKeyUp(PlayerInput &in, SDLKey sym) {
	switch (sym) {
		case SDLK_LEFT:
			in.directions &= ~PlayerInput::DIR_LEFT;
			break;
		case SDLK_RIGHT:
			in.directions &= ~PlayerInput::DIR_RIGHT;
			break;
		case SDLK_UP:
		case SDLK_MINUS:
			in.directions &= ~PlayerInput::DIR_UP;
			break;
		case SDLK_DOWN:
			in.directions &= ~PlayerInput::DIR_DOWN;
			break;
		case SDLK_RETURN:
		case SDLK_PLUS:
		case SDLK_SPACE:
			// Space starts code entry on its way down but releases the button on its way up.
			in.action = false;
			break;
		default:
			break;
	}
}

// Takes every pending SDL event into the input: keys, and the window's
// close button as a quit. Returns true when the sound key went down an odd
// number of times, so that the platform switches its sound output once.
inline bool sdlPollInput(PlayerInput &in) {
	bool toggleSound = false;
	SDL_Event ev;
	while (SDL_PollEvent(&ev)) {
		switch (ev.type) {
			case SDL_QUIT:
				in.quit = true;
				break;
			case SDL_KEYUP:
				sdlKeyUp(in, ev.key.keysym.sym);
				break;
			case SDL_KEYDOWN:
				if (sdlKeyDown(in, ev.key.keysym.sym)) {
					toggleSound = !toggleSound;
				}
				break;
			default:
				break;
		}
	}
	return toggleSound;
}

#endif
