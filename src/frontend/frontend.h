// SPDX-License-Identifier: MIT
// The player's side of every platform that has a screen and keys (the
// window and the browser): the key and gamepad map, the on-screen messages,
// the settings file, the recorder, screenshots, the volume and the
// page-to-pixels conversion. A platform derives from Frontend and supplies
// only input and output: a surface to draw on and a way to present it, its
// events translated to the frontend's key codes, an audio output that pulls
// mixAudio, a clock, timers and locks.
//
// The frontend draws into the platform's surface and never into the game's
// pages, so frames, hashes and state files do not see any of it.
#ifndef ORV_FRONTEND_H
#define ORV_FRONTEND_H

#include "game.h"
#include "indicators.h"
#include "menu.h"
#include "osd.h"
#include "inputscript.h"
#include "overlay.h"
#include "keymap.h"
#include "pagepixels.h"
#include "png_writer.h"
#include "recorder.h"
#include "recordings.h"
#include "screenfit.h"
#include "settings.h"
#include "systemstub.h"

#include <atomic>
#include <vector>

class Rewinder;

// The pixels of the platform's screen, locked for drawing: 320 s x 240 s
// pixels of 2 or 4 bytes, s the scale.
struct FrontendSurface {
	uint8 *pixels;
	uint32 pitch; // bytes
	uint32 bytesPerPixel;
	uint32 scale;
};

// A rectangle of the screen in its pixels.
struct ScreenRect {
	int x, y, w, h;
};

class Frontend : public SystemStub {
  public:
	enum {
		SCREEN_W = PIXELS_SCREEN_W,
		SCREEN_H = PIXELS_SCREEN_H,
		PAGE_H = PIXELS_PAGE_H,
		PAGE_PITCH = PIXELS_PAGE_PITCH,
		AUDIO_RATE = SYS_AUDIO_RATE,
		MENU_POLL_MS = 20, // how often an open menu looks at the events
		MAX_RECORDINGS = RecordingList::MAX_RECORDINGS
	};

	Frontend();

	// SystemStub: the same on every platform.
	void setPaths(const char *dataPath, const char *savePath) override;
	void showMessage(const char *text) override;
	void stateSlotChanged(uint8 slot) override;
	void pauseWait(bool waiting) override;
	void setPalette(uint8 s, uint8 n, const uint8 *buf) override;
	void displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) override;
	void pollEvents() override;
	uint32 getTimeSeed() override;
	// A player's screen shows the first page as soon as it is drawn.
	bool showsFirstFrameAtOnce() override {
		return true;
	}
	void startAudio(AudioCallback callback, void *param) override;
	uint32 getAudioRate() override;

	// The sound the platform's audio output plays: the engine's mix, scaled
	// by the volume on the way out so that the mixer's samples stay what
	// they are (signed 8-bit). Called on the platform's audio thread.
	void mixAudio(uint8 *stream, int len);

	// What the player sees and has chosen.
	const Settings &settings() const {
		return _settings;
	}
	const OnScreenMessage &message() const {
		return _osd;
	}
	// The page bytes the screen shows now, PAGE_PITCH x PAGE_H.
	const uint8 *shownPage() const {
		return _shownPage;
	}
	// Colour index -> the screen's pixel value.
	uint32 colour(int index) const {
		return _colours[index & 15];
	}
	bool soundPaused() const {
		return _soundPaused;
	}
	// The volume applied now, in percent (0 when muted).
	int volumeLevel() const {
		return _audioLevel.load(std::memory_order_relaxed);
	}
	bool recording() const {
		return _recorder.recording();
	}
	// A recording replayed from the menu drives the game now.
	bool replayingRecording() const {
		return _menuReplay;
	}
	// The mode open now: full screen or a window, and the scale.
	bool fullscreen() const {
		return _fullscreen;
	}
	uint32 scale() const {
		return _scale;
	}
	// The sound key (f) and the browser page's sound button: pauses or
	// resumes the sound output.
	void toggleSound();
	// The game whose machine the overlay key (F11) shows; without one the
	// key does nothing.
	void setOverlayGame(const Game *game) {
		_overlayGame = game;
	}
	// The game this frontend plays, before it runs: the overlay shows its
	// machine, and the frontend becomes its frame hook, which holds its
	// frames while the menu is open and passes the others to `rewinder` (0:
	// no rewind). Without a game attached there is no menu: nothing would
	// hold the game under it.
	//
	// The hook takes one frame at a time and never waits in a loop: under
	// the blocking frame loop a held frame sleeps MENU_POLL_MS and looks at
	// the events once; under a stepping host (Game::step with
	// Logic::_stepping, the browser) it only notes when that time is up and
	// holds (FrameHook::holding) until then, so the host's turn ends.
	void attachGame(Game *game, Rewinder *rewinder);
	bool overlayShown() const {
		return _overlayOn;
	}

  protected:
	// For the platform. startFrontend and stopFrontend belong in init and
	// destroy: the settings are read, the run's seed taken and the
	// recording ended there.
	void startFrontend();
	void stopFrontend();
	// A key from the platform's events, translated to a KeyCode (keymap.h),
	// with the KEYMOD_ bits held.
	void keyEvent(uint16 key, uint8 mods, bool down);
	// A tap or click at (x, y) in the surface's pixels (the menu takes it).
	void tapEvent(int x, int y);
	// The player resized the window to w x h: it takes the largest whole
	// factor that fits, and the window that size.
	void resized(uint32 w, uint32 h);
	// The first gamepad: a button, the hat's directions (PlayerInput::DIR_
	// bits) and an axis of the left stick (0 across, 1 up and down).
	void padButton(uint8 button, bool down);
	void padHat(uint8 dirs);
	void padAxis(uint8 axis, int value);
	// A command from a control of its own (the browser page's touch buttons
	// and gamepad), whatever keys are bound to it: as a key bound to it
	// gives it, without typing a character. In the menu the directions step
	// it, the action and code choose, the menu command closes it.
	void commandEvent(PlayerCommand c, bool down);
	// The surface is new: the palette is mapped to it again and the next
	// display converts everything.
	void surfaceChanged(uint32 bytesPerPixel);
	// Opens the mode the settings ask for through applyMode.
	void openScreen();
	// Converts the whole kept page onto the screen again, with the message,
	// and presents it.
	void refresh();
	const Recorder &recorder() const {
		return _recorder;
	}
	const char *savePath() const {
		return _savePath;
	}
	const Menu &menu() const {
		return _menu;
	}
	const Indicators &indicators() const {
		return _indicators;
	}

	// The platform's side.
	// Locks the screen for drawing; false when there is none.
	virtual bool lockSurface(FrontendSurface &s) = 0;
	virtual void unlockSurface() = 0;
	// Shows the rectangles of the surface that were drawn.
	virtual void present(const ScreenRect *rects, uint32 n) = 0;
	virtual uint32 mapColour(uint8 r, uint8 g, uint8 b) = 0;
	// Delivers every pending event through keyEvent, padButton, padHat,
	// padAxis, and sets _input.quit for a request to end.
	virtual void readEvents() = 0;
	// Opens the platform's audio output, which pulls mixAudio.
	virtual void openAudio() = 0;
	virtual void setSoundPaused(bool paused) = 0;
	// Opens the mode the settings ask for (full screen or not, the scale);
	// false when the platform has no modes. Reports the mode it opened.
	virtual bool applyMode(bool &fullscreen, uint32 &scale) = 0;
	// Writes the page as a PNG file, as writePagePngFile does.
	virtual PngWriteResult writePagePng(const char *path, const uint8 *page, const uint8 *palette6) = 0;

  private:
	// The menu (F1, the pad's menu button): while it is open the game's
	// frames are held by the frame hook, as in a pause (music and timers go
	// on, no page is displayed), and the keys steer the menu. Each poll
	// draws it again when it changed, or the picture once it closed.
	void openMenu();
	void redrawMenu();
	void menuCommand(Menu::Command c);
	void menuAction(const Menu::Action &a);
	void menuOptions();
	void bindKey(const Menu::Action &a);
	// Picks scale `f` (1..Settings::MAX_SCALE) as Alt+1/2/3 do.
	void pickScale(int f);
	// Opens the mode the settings now ask for; `before` comes back when the
	// platform has no modes.
	void applyChosenMode(const Settings &before);
	// A slot change the menu asked for reaches the engine in this poll; its
	// save or load is asked for in the next one.
	enum SlotAction { SLOT_ACTION_NONE, SLOT_ACTION_SAVE, SLOT_ACTION_LOAD };
	void pendingSlotAction();
	// The slot's picture beside its state file, for the menu's list.
	void writeThumb(uint8 slot);
	// The indicators for the states that last now; redrawn when they change.
	void updateIndicators();
	// Draws the overlay (menu, indicators) over the picture within the
	// rectangle (screen pixels at 1x) of the locked surface.
	void drawCanvas(const FrontendSurface &s, int x, int y, int w, int h);
	bool menuOpen() const {
		return _menu.isOpen();
	}
	// The frame hook attachGame gives the game.
	struct HoldHook : FrameHook {
		Frontend *frontend;
		explicit HoldHook(Frontend *f) : frontend(f) {}
		bool beforeFrame() override {
			return frontend->takeFrame();
		}
		bool holding() override {
			return frontend->frameHeld();
		}
	};
	bool takeFrame();
	bool frameHeld();
	bool canvasShown() const {
		return menuOpen() || _indicators.flags != 0;
	}
	void saveSettings();
	void drawMessage(const FrontendSurface &s);
	// Draws the message over the picture and presents its place.
	void showDrawnMessage();
	// The overlay drawn again with the machine as it stands, and presented.
	void showDrawnOverlay();
	void drawOverlay(const FrontendSurface &s);
	void toggleOverlay();
	void runCommand(PlayerCommand c);
	void changeVolume(int step, bool toggleMute);
	void applyVolume();
	void changeMode(PlayerCommand c);
	void screenshot();
	void pressHeld(uint8 bit);
	void releaseHeld(uint8 bit);
	// The held keys that changed in _input since they were `before` (held
	// bits) go through pressHeld and releaseHeld.
	void heldChanged(uint8 before);
	void loadInputScript();
	// The menu's replay: the recording orv.rNN from the state it starts
	// from (orv.rNN.state, or for one made from the start the game's
	// beginning with the recording's seed), its events driving the game's input in place of the player's
	// (the menu, quit and the frontend's own keys still work), its frames
	// counted from the display it starts at. It starts at the start of the
	// next frame the menu does not hold, and ends with the recording (its
	// quit ends the replay, not the run) or when the menu loads a state.
	void startMenuReplay(uint8 number);
	// `finished`: the recording came to its end, else the player stopped it.
	void endMenuReplay(bool finished);
	// The player's keys while a replay drives the game.
	void replayKey(uint16 key, uint8 mods, bool down);
	void replayCommand(PlayerCommand c);
	void padDirections();
	void recordPoll(const PlayerInput &before);
	// pollEvents, or with `heldFrame` a poll of a frame the menu holds.
	void poll(bool heldFrame);
	void toggleRecording(bool inPauseWait);
	void mapColours();

	const char *_dataPath;
	const char *_savePath; // 0 until setPaths: nothing is then read or written
	Settings _settings;
	OnScreenMessage _osd;
	MachineOverlay _overlay;
	const Game *_overlayGame;
	bool _overlayOn;
	ScreenRect _overlayRect; // where it was drawn last
	Recorder _recorder;
	Menu _menu;
	bool _menuShown; // the screen shows the menu drawn last
	Game *_game;     // attached: the one whose frames the hook takes
	Rewinder *_rewinder;
	HoldHook _hook;
	// A frame held for the menu under a stepping host, until _holdDueMs.
	bool _holdWaiting;
	uint32 _holdDueMs;
	Indicators _indicators;
	uint32 _canvas[SCREEN_W * SCREEN_H]; // 0xAARRGGBB, see Menu::render
	SlotAction _slotAction;
	uint8 _slotActionSlot;

	// The picture.
	uint8 _rawPalette[16 * 3]; // as the engine gave it, 6-bit components
	uint32 _colours[16];       // colour index -> pixel value of the screen
	PixelPairs _pairs;         // page byte -> its two pixels
	uint32 _bytesPerPixel;     // of the surface the colours were mapped for
	// The page bytes the screen shows now. A displayed row equal to its
	// bytes here is not converted again, unless _redrawAll is set (a new
	// palette or a fresh surface), which converts the whole rectangle.
	uint8 _shownPage[PAGE_PITCH * PAGE_H];
	bool _redrawAll;
	// One screen row of pixels before scaling, aligned for 4-byte pixels.
	alignas(8) uint8 _rowBuffer[SCREEN_W * 4];
	ByteSpan _rowBytes[PAGE_H]; // of each page row, the bytes the display converts
	RowSpan _spans[SCREEN_H];
	ScreenRect _rects[SCREEN_H + 1]; // the spans and the message

	// Held directions (PlayerInput::DIR_* bits), the action button
	// (HELD_ACTION), rewind (HELD_REWIND) and fast-forward (HELD_FAST), as InputScript::keyBit
	// has them; pollEvents copies them into _input. A key pressed and
	// released within one poll stays held until the next poll.
	enum {
		HELD_DIRECTIONS = 0x0F,
		HELD_ACTION = InputScript::keyBit(InputScript::KEY_ACTION),
		HELD_REWIND = InputScript::keyBit(InputScript::KEY_REWIND),
		HELD_FAST = InputScript::keyBit(InputScript::KEY_FAST),
		HELD_LAST = HELD_FAST
	};
	// The held keys into _input.
	void copyHeld();
	uint8 _heldBits;
	uint8 _downThisPoll;
	uint8 _releaseNextPoll;
	uint8 _padHatDirs, _padAxisDirs, _padDirs;

	// The sound.
	AudioCallback _audioCallback;
	void *_audioParam;
	std::atomic<int> _audioLevel;
	bool _soundPaused;
	bool _fullscreen; // the mode open now
	uint32 _scale;

	// What the recorder needs to know: pages displayed, the state slot, the
	// seed of this run, and the engine's pause wait.
	uint32 _displays;
	uint8 _stateSlot;
	uint32 _timeSeed;
	bool _inPauseWait;
	uint32 _pauseWaitPolls;
	bool _typedThisPoll;
	bool _recordToggle;
	uint8 _recordedHeld;      // _heldBits as the script has them
	char _recordingName[16];  // orv.rNN
	char _recordingState[24]; // orv.rNN.state, which the game saves into
	// An input script played into the platform (ORV_INPUT_SCRIPT), for
	// measuring runs.
	InputReplay _replay;
	bool _replaying;
	bool _menuReplay;   // the replay is the menu's, of _replayNumber
	int _replayRequest; // the recording the menu chose, started at the next frame; -1: none
	uint8 _replayNumber;
	uint32 _replayBase; // _displays when it started: its frame 0
	// The polls of held frames since the last poll the game saw, and the
	// input before the first of them.
	bool _heldPolls;
	PlayerInput _beforeHeldPolls;
	// The game as it stood before its first frame, for replaying a
	// recording made from the start (it has no state file).
	std::vector<uint8> _startSnapshot;
	bool _haveStart;
	// For measuring runs (ORV_QUIT_AFTER_FRAMES): after this many displayed
	// pages the run quits, as SIGTERM would end it. 0 never quits.
	uint32 _quitAfterFrames;
};

#endif
