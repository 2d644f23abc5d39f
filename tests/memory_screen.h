// SPDX-License-Identifier: MIT
// A frontend for tests over a screen in memory: 320 x 240 pixels of 16 bits
// at 1x, no sound, no modes, and a platform that does nothing (a clock at 0,
// no timers) unless a test gives it more.
#ifndef ORV_TESTS_MEMORY_SCREEN_H
#define ORV_TESTS_MEMORY_SCREEN_H

#include "frontend.h"

#include <vector>

struct MemoryScreen : Frontend {
	std::vector<uint8> pixels = std::vector<uint8>(SCREEN_W * SCREEN_H * 2, 0);

	void press(uint16 key) {
		keyEvent(key, 0, true);
		keyEvent(key, 0, false);
	}
	void start() {
		startFrontend();
		surfaceChanged(2);
	}

	bool lockSurface(FrontendSurface &s) override {
		s.pixels = pixels.data();
		s.pitch = SCREEN_W * 2;
		s.bytesPerPixel = 2;
		s.scale = 1;
		return true;
	}
	void unlockSurface() override {}
	void present(const ScreenRect *, uint32) override {}
	uint32 mapColour(uint8 r, uint8 g, uint8 b) override {
		return (uint32)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
	}
	void readEvents() override {}
	void openAudio() override {}
	void setSoundPaused(bool) override {}
	bool applyMode(bool &, uint32 &scale) override {
		scale = 1;
		return true;
	}
	PngWriteResult writePagePng(const char *, const uint8 *, const uint8 *) override {
		return PNG_WRITE_OK;
	}
	void init(const char *) override {}
	void destroy() override {}
	void pollQuit() override {}
	void sleep(uint32) override {}
	uint32 getTimeMs() override {
		return 0;
	}
	void stopAudio() override {}
	void *addTimer(uint32, TimerCallback, void *) override {
		return 0;
	}
	void removeTimer(void *) override {}
	void *createMutex() override {
		return 0;
	}
	void destroyMutex(void *) override {}
	void lockMutex(void *) override {}
	void unlockMutex(void *) override {}
};

#endif
