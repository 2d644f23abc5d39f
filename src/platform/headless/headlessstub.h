// SPDX-License-Identifier: MIT
// The headless platform: virtual clock, scripted input, frame and sound capture.
//
// Everything runs on the calling thread. The clock starts at 0 and only sleep()
// moves it, at once; while it moves, every timer fires at each of its due times
// and the audio callback is fed exactly the samples due at 44100 per second
// (mixed up to a timer's due time before the timer fires). The same data and
// the same input therefore give the same frames and sound on any machine.
//
// Use in a test or harness:
//
//	HeadlessStub stub;
//	std::string err;
//	stub.setInputScript("3 press action\n10 quit\n", &err);  // optional
//	stub.setFrameLimit(100);                                  // optional
//	Game game(&stub, dataDir, saveDir);
//	game.run();                                               // calls init/destroy
//	stub.frameCount(); stub.frameHash(); stub.lastPage(); stub.palette();
//
// Input script: one event per line, "FRAME ACTION [ARG]", '#' starts a comment.
// The events of FRAME F are applied by the first pollEvents after the F-th
// display (docs/input-script.md has the whole format).
#ifndef ORV_HEADLESSSTUB_H
#define ORV_HEADLESSSTUB_H

#include "inputscript.h"
#include "systemstub.h"
#include "timerlist.h"

#include <stdio.h>
#include <string>
#include <vector>

class HeadlessStub : public SystemStub {
  public:
	enum {
		PAGE_W = SYS_PAGE_W,
		PAGE_H = SYS_PAGE_H,
		PAGE_PITCH = SYS_PAGE_PITCH,
		PAGE_BYTES = PAGE_PITCH * PAGE_H,
		PALETTE_SIZE = 16 * 3,
		AUDIO_RATE = SYS_AUDIO_RATE,
		AUDIO_CHUNK = 2048,
		MAX_TIMERS = TimerList::MAX_TIMERS,
		// The most sound one frame (from one display to the next) adds: a
		// frame time of up to 32767 units of 20 ms would otherwise mix and
		// write 11 minutes of sound per frame. Past it the clock and the
		// timers go on, but no sound is mixed or written until the next
		// display.
		MAX_FRAME_SOUND_MS = 10000,
		MAX_FRAME_SAMPLES = AUDIO_RATE * MAX_FRAME_SOUND_MS / 1000
	};

	// The scripted input events (public so that tests can inspect a parse).
	typedef InputScript::Event Event;

	HeadlessStub();
	~HeadlessStub() override;

	// Configuration, before init. setInputScript replaces any earlier script;
	// on a bad line it returns false, keeps no events and says
	// "NAME:LINE: why", NAME being the script's file name.
	bool setInputScript(const std::string &text, std::string *errorMessage, const char *name = "input script");
	void setFrameLimit(uint32 frames); // 0: no limit; else quit after that many displays
	void setPngDir(const char *dir);   // write frame-NNNNNN.png (first frame is 000001)
	void setWavPath(const char *path); // write the mixed sound as 8-bit mono WAV
	// 0: no limit; else quit (with a warning) at the first poll after more
	// than that many polls in a row with no page displayed between them. A game that never shows a page would otherwise
	// spin for ever, since nothing else ends a run without a window.
	void setIdleLimit(uint32 polls);
	// 0: quiet; else print the frame count on standard error every that many
	// displays, on one line that it rewrites (for a terminal).
	void setProgressEvery(uint32 frames);
	// The time-seed variable's start value (default 0): under the virtual
	// clock it does not come from the wall clock, so that runs repeat.
	void setTimeSeed(uint32 seed);
	// Print each message the window would show over the picture (a save, a
	// load, the slot...) as a line "message: TEXT" on standard output.
	void setPrintMessages(bool print);

	// Results.
	uint32 frameCount() const {
		return _frameCount;
	}
	uint64_t frameHash() const {
		return _hash;
	} // FNV-1a 64 over every displayed page + palette
	const uint8 *lastPage() const {
		return _page;
	} // PAGE_BYTES long, packed 4-bit pixels
	const uint8 *palette() const {
		return _palette;
	} // 16 RGB triples, components 0..63
	uint64_t samplesMixed() const {
		return _samplesMixed;
	} // samples pulled from the audio callback
	uint64_t nowMs() const {
		return _nowMs;
	}
	// The messages the window would have shown, in order.
	const std::vector<std::string> &messages() const {
		return _messages;
	}
	const std::vector<Event> &events() const {
		return _replay.events;
	}
	// True once writing a PNG or the WAV failed (reported by warning at the time).
	bool outputFailed() const {
		return _outputFailed;
	}
	// Timers added and not yet removed or ended.
	int activeTimers() const;
	// True when the run was ended by the idle limit.
	bool idleLimitHit() const {
		return _idleLimitHit;
	}

	// SystemStub.
	void showMessage(const char *text) override;
	void pauseWait(bool waiting) override;
	void init(const char *title) override;
	void destroy() override;
	void setPalette(uint8 s, uint8 n, const uint8 *buf) override;
	void displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) override;
	void pollEvents() override;
	void pollQuit() override;
	void sleep(uint32 duration) override;
	uint32 getTimeMs() override;
	uint32 getTimeSeed() override;
	void startAudio(AudioCallback callback, void *param) override;
	void stopAudio() override;
	uint32 getAudioRate() override;
	void *addTimer(uint32 delay, TimerCallback callback, void *param) override;
	void removeTimer(void *timerId) override;
	void *createMutex() override;
	void destroyMutex(void *mutex) override;
	void lockMutex(void *mutex) override;
	void unlockMutex(void *mutex) override;

  private:
	void applyEvent(const Event &ev);
	void advanceAudioTo(uint64_t ms);
	void feedAudio(uint32 samples);
	void writePng();
	void openWav();
	void closeWav();

	InputReplay _replay;
	uint32 _frameLimit;
	uint32 _progressEvery;
	uint32 _idleLimit;
	uint32 _timeSeed;
	uint32 _pollsSinceDisplay;
	bool _idleLimitHit;
	std::string _pngDir;
	std::string _wavPath;

	uint64_t _nowMs;
	uint32 _frameCount;
	uint64_t _hash;
	uint8 _page[PAGE_BYTES];
	uint8 _palette[PALETTE_SIZE];

	// The engine's pause wait (pauseWait) and the polls it made so far.
	bool _inPauseWait;
	uint32 _pauseWaitPolls;

	TimerList _timers;

	AudioCallback _audioCallback;
	void *_audioParam;
	uint64_t _samplesDone;  // samples of the timeline since init: mixed, or silence while stopped
	uint64_t _samplesMixed; // of those, the ones pulled from the callback
	uint32 _frameSamples;   // samples fed since the last display, at most MAX_FRAME_SAMPLES
	bool _frameSoundCapped; // a frame has reached MAX_FRAME_SAMPLES (warned once)
	uint8 _audioBuf[AUDIO_CHUNK];

	FILE *_wav;
	uint32 _wavBytes;
	bool _outputFailed;
	std::vector<uint8> _pngName;
	std::vector<std::string> _messages;
	bool _printMessages;
};

#endif
