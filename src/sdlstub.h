// The SDL 1.2 platform. SDL types stay inside this unit: the surfaces are only
// forward-declared here, and nothing of the engine includes this header.
#ifndef ORV_SDLSTUB_H
#define ORV_SDLSTUB_H

#include "systemstub.h"

struct SDL_Surface;

// Copies a w x h block of 16-bit pixels, enlarged by the scaler's factor.
// dstPitch is in bytes, srcPitch in pixels.
typedef void (*ScaleProc)(uint16 *dst, uint32 dstPitch, const uint16 *src, uint32 srcPitch, uint32 w, uint32 h);

struct Scaler {
	const char *name;
	ScaleProc proc;
	uint8 factor;
};

void Point1x(uint16 *dst, uint32 dstPitch, const uint16 *src, uint32 srcPitch, uint32 w, uint32 h);
void Point2x(uint16 *dst, uint32 dstPitch, const uint16 *src, uint32 srcPitch, uint32 w, uint32 h);
void Point3x(uint16 *dst, uint32 dstPitch, const uint16 *src, uint32 srcPitch, uint32 w, uint32 h);

extern const Scaler scalerTable[];

struct SDLStub : SystemStub {
	enum { SCREEN_W = 320, SCREEN_H = 240, PAGE_H = 200, SOUND_SAMPLE_RATE = 44100, SOUND_BUFFER_SAMPLES = 2048 };

	uint16 *_offscreen;      // SCREEN_W x SCREEN_H pixels; the page lands in the top PAGE_H rows
	SDL_Surface *_screen;    // the video mode
	SDL_Surface *_sclscreen; // the scaler's target, _screen's size and format
	uint8 _scalerIndex;
	bool _audioPaused;
	uint16 _palette[16]; // colour index -> pixel value in _screen's format
	// For measuring runs: after this many displayed pages a quit event is
	// queued, as SIGTERM would queue one. 0 (the default) never quits.
	uint32 _quitAfterFrames;
	uint32 _framesShown;

	SDLStub();
	~SDLStub() override {}

	void init(const char *title) override;
	void destroy() override;
	void setPalette(uint8 s, uint8 n, const uint8 *buf) override;
	void displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) override;
	void pollEvents() override;
	void sleep(uint32 duration) override;
	uint32 getTimeMs() override;
	void startAudio(AudioCallback callback, void *param) override;
	void stopAudio() override;
	uint32 getAudioRate() override;
	void *addTimer(uint32 delay, TimerCallback callback, void *param) override;
	void removeTimer(void *timerId) override;
	void *createMutex() override;
	void destroyMutex(void *mutex) override;
	void lockMutex(void *mutex) override;
	void unlockMutex(void *mutex) override;

	void prepareGfxMode();
};

#endif
