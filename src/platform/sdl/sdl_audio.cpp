// SPDX-License-Identifier: MIT
// The window's sound device: signed 8-bit mono at the engine's rate, pulling
// the frontend's mix (the engine's callback and the volume). Without a
// device, a silent sink pulls the mix on a timer instead.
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
		// No sound device (none in the machine, or none SDL can drive): the
		// game plays without sound, its samples pulled at the same rate.
		warning("SDLStub::openAudio() no sound device (%s), playing without sound", SDL_GetError());
		if (!_silentSink.start(this, audioCallback, this, AUDIO_RATE)) {
			error("SDLStub::startAudio() unable to open sound device");
		}
		showMessage("No sound device: playing without sound");
		return;
	}
	SDL_PauseAudio(soundPaused() ? 1 : 0);
}

void SDLStub::audioCallback(void *param, uint8 *stream, int len) {
	static_cast<SDLStub *>(param)->mixAudio(stream, len);
}

void SDLStub::setSoundPaused(bool paused) {
	if (!_silentSink.running()) {
		SDL_PauseAudio(paused ? 1 : 0);
	}
}

void SDLStub::stopAudio() {
	if (_silentSink.running()) {
		_silentSink.stop();
		return;
	}
	SDL_CloseAudio();
}
