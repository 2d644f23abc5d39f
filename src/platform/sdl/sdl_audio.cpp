// The window's sound device: signed 8-bit mono at the engine's rate, pulling
// the frontend's mix (the engine's callback and the volume).
#include "sdlstub.h"
#include "util.h"

#include <SDL.h>

#include <string.h>

void SDLStub::openAudio() {
	SDL_AudioSpec desired;
	memset(&desired, 0, sizeof(desired));
	desired.freq = AUDIO_RATE;
	desired.format = AUDIO_S8;
	desired.channels = 1;
	desired.samples = SOUND_BUFFER_SAMPLES;
	desired.callback = audioCallback;
	desired.userdata = this;
	if (SDL_OpenAudio(&desired, NULL) != 0) {
		error("SDLStub::startAudio() unable to open sound device");
	}
	SDL_PauseAudio(soundPaused() ? 1 : 0);
}

void SDLStub::audioCallback(void *param, uint8 *stream, int len) {
	static_cast<SDLStub *>(param)->mixAudio(stream, len);
}

void SDLStub::setSoundPaused(bool paused) {
	SDL_PauseAudio(paused ? 1 : 0);
}

void SDLStub::stopAudio() {
	SDL_CloseAudio();
}
