// The SDL 1.2 platform. SDL types stay inside this unit: the surfaces are only
// forward-declared here, and nothing of the engine includes this header.
#ifndef ORV_SDLSTUB_H
#define ORV_SDLSTUB_H

#include "inputscript.h"
#include "osd.h"
#include "recorder.h"
#include "settings.h"
#include "systemstub.h"

#include <atomic>

struct SDL_Surface;
struct SDL_KeyboardEvent;
struct _SDL_Joystick;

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

// The page row shown on each of dstRows screen rows when srcRows page rows
// are stretched to fill them: the same 16.16 fixed-point stepping as SDL's
// software stretch, so the picture matches a stretch blit row for row.
void stretchRowMap(uint8 *map, uint32 srcRows, uint32 dstRows);

// A page byte holds two pixels, the left one in the high nibble. Its entry
// in a pixel-pair table is their two 16-bit screen pixels, left one first in
// memory, so one 4-byte store writes both.
void makePixelPairs(uint32 *pairs, const uint16 *palette);

// Where and how convertPage writes: `rows` screen rows (before scaling) of
// 16-bit pixels, screen row y showing page row rowMap[y], every pixel
// enlarged by the scaler's factor. `rowBuffer` holds one row of
// SCREEN_W pixels for scalers that enlarge.
struct ScreenTarget {
	uint8 *pixels;
	uint32 pitch; // bytes
	const uint8 *rowMap;
	uint32 rows;
	const Scaler *scaler;
	uint16 *rowBuffer;
};

// A run of screen rows written by convertPage, in rows before scaling.
struct RowSpan {
	uint16 first;
	uint16 count;
};

// Converts bytes [bx0, bx1) of each page row whose rowChanged flag is set
// into every screen row that shows it; rows that show an unchanged page row
// are left alone. Stores the runs of screen rows written in `spans` (room
// for target.rows) and returns their number.
uint32 convertPage(const uint8 *page, uint32 pagePitch, uint32 bx0, uint32 bx1, const bool *rowChanged,
                   const uint32 *pairs, const ScreenTarget &target, RowSpan *spans);

struct SDLStub : SystemStub {
	enum {
		SCREEN_W = 320,
		SCREEN_H = 240,
		PAGE_H = 200,
		PAGE_PITCH = SCREEN_W / 2,
		ROWS_PER_CHECK = 8, // page rows compared at once when looking for changes
		SOUND_SAMPLE_RATE = 44100,
		SOUND_BUFFER_SAMPLES = 2048,
		MAX_TIMERS = 8,
		VIDEO_MODE_ATTEMPTS = 3,
		VIDEO_MODE_RETRY_MS = 200
	};

	// One timer handed out by addTimer. SDL's own timer calls a trampoline
	// that runs the callback and marks the slot while it does, so that
	// removeTimer can wait for a callback that is running on the timer
	// thread. Slot states (guarded by _timerMutex):
	//
	//	state    | active | running | removed | enters through
	//	free     | false  | false   | -       | construction, removal, a callback returning 0
	//	waiting  | true   | false   | false   | addTimer, the end of a callback
	//	running  | true   | true    | false   | the trampoline, before the callback
	//	ending   | true   | true    | true    | removeTimer from the callback itself
	//
	// A removal from another thread waits in the running state until the
	// callback has returned, then frees the slot. The id holds the slot and
	// its generation, so an id that outlived its timer removes nothing.
	struct Timer {
		bool active;
		bool running;
		bool removed;
		uint32 generation; // bumped each time the slot is freed
		uint32 runner;     // SDL thread id of the running callback
		void *sdlId;       // SDL's timer, while active and not removed
		TimerCallback callback;
		void *param;
	};

	SDL_Surface *_screen; // the video mode, 16-bit pixels
	uint8 _scalerIndex;
	bool _audioPaused;
	uint8 _rawPalette[16 * 3]; // as the engine gave it, 6-bit components
	uint16 _palette[16];       // colour index -> pixel value in _screen's format
	uint32 _pixelPairs[256];   // page byte -> its two pixels, from _palette
	uint8 _rowMap[SCREEN_H];   // screen row -> page row
	// The page bytes the screen shows now. A displayed row equal to its
	// bytes here is not converted again, unless _redrawAll is set (a new
	// palette or a fresh surface), which converts the whole rectangle.
	uint8 _shownPage[PAGE_PITCH * PAGE_H];
	bool _redrawAll;
	uint16 _rowBuffer[SCREEN_W];
	RowSpan _spans[SCREEN_H];
	// For measuring runs: after this many displayed pages a quit event is
	// queued, as SIGTERM would queue one. 0 (the default) never quits.
	uint32 _quitAfterFrames;
	uint32 _framesShown;
	Timer _timers[MAX_TIMERS];
	void *_timerMutex; // SDL_mutex guarding _timers
	void *_timerDone;  // SDL_cond signalled whenever a callback returns
	// Held directions (PlayerInput::DIR_* bits) and the action button
	// (HELD_ACTION); pollEvents copies them into _input. A key pressed and
	// released within one poll stays held until the next poll.
	enum { HELD_DIRECTIONS = 0x0F, HELD_ACTION = 0x10 };
	uint8 _heldBits;
	uint8 _downThisPoll;
	uint8 _releaseNextPoll;
	// The engine's audio callback, which audioThunk calls and scales by the
	// volume in percent (0 when muted).
	AudioCallback _audioCallback;
	void *_audioParam;
	std::atomic<int> _audioLevel;
	// The first gamepad (0 without one) and the directions its hat and its
	// left stick give, as DIR_* bits.
	_SDL_Joystick *_joystick;
	enum { PAD_AXIS_THRESHOLD = 16384 };
	uint8 _padHatDirs, _padAxisDirs, _padDirs;
	// The window's own settings (orv.cfg in the save directory).
	Settings _settings;
	const char *_dataPath;
	const char *_savePath;    // 0 until setPaths: nothing is then read or written
	bool _fullscreen;         // the mode open now
	int _desktopW, _desktopH; // the screen's size before any mode was set; 0 if unknown
	OnScreenMessage _osd;
	// The recorder (F9) and what it needs to know: pages displayed, the
	// state slot, the time seed of this run, and when a pause holds the game.
	Recorder _recorder;
	uint32 _displays;
	uint8 _stateSlot;
	uint32 _timeSeed;
	bool _pauseGiven, _sleptSincePoll, _displayedSincePoll;
	bool _typedThisPoll;
	bool _recordToggle;
	uint8 _recordedHeld; // _heldBits as the script has them
	// An input script played into the window (ORV_INPUT_SCRIPT), for measuring runs.
	InputReplay _replay;
	bool _replaying;

	SDLStub();
	~SDLStub() override {}

	void setPaths(const char *dataPath, const char *savePath) override;
	void showMessage(const char *text) override;
	void stateSlotChanged(uint8 slot) override;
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

	// Opens the video mode for the current scaler.
	void prepareGfxMode();
	void pressHeld(uint8 bit);
	void releaseHeld(uint8 bit);
	bool mapKey(const SDL_KeyboardEvent &key);
	// The held keys that changed in _input since they were `before` (heldOf
	// bits) go through pressHeld and releaseHeld.
	void heldChanged(uint8 before);
	void loadInputScript();
	// The video mode at the scale for it, or a fallback (see sdlstub.cpp);
	// 0 when none opens. Sets _scalerIndex to the scale of the mode.
	SDL_Surface *openVideoMode(bool fullscreen);
	// The scale for a mode: the chosen one, else 1x full screen and the
	// largest that fits the screen in a window.
	uint8 scaleFor(bool fullscreen) const;
	// Opens the mode the settings ask for and shows the kept page on it.
	void changeMode();
	// Converts the whole kept page onto the screen again and updates it.
	void refresh();
	void saveSettings();
	void drawMessage();
	// Draws the message and updates its place on the screen.
	void showDrawnMessage();
	void screenshot();
	void padDirections();
	void recordPoll(const PlayerInput &before);
	void toggleRecording(bool pauseWait);
	static void audioThunk(void *param, uint8 *stream, int len);
	void applyVolume();
	void changeVolume(int step, bool toggleMute);
	// Handles a key down that belongs to the window, not the game; false for the game's keys.
	bool platformKey(int sym, int mod);
	// Draws on `screen` from now on: the palette is mapped to its format and
	// the next display converts everything.
	void setScreen(SDL_Surface *screen);

	// The slot an id names while its timer is active, or null.
	Timer *findTimer(void *timerId);
	void freeTimer(Timer *t);
	void startTimerThread();
	static uint32 timerTrampoline(uint32 interval, void *param);
};

#endif
