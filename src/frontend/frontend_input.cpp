// SPDX-License-Identifier: MIT
// The frontend's input: keys and the gamepad through the key map, and the
// poll. The recorder (F9) and screenshots (F12) are in frontend_capture.cpp.
#include "frontend.h"
#include "inputscript.h"
#include "slotthumbs.h"
#include "util.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The held keys of an input record, as held bits: bit n is InputScript::Key
// n, which for the directions is PlayerInput's DIR_* bit (inputscript.h).
enum {
	HELD_ACTION_BIT = InputScript::keyBit(InputScript::KEY_ACTION),
	HELD_REWIND_BIT = InputScript::keyBit(InputScript::KEY_REWIND),
	HELD_FAST_BIT = InputScript::keyBit(InputScript::KEY_FAST)
};

uint8 heldOf(const PlayerInput &in) {
	return (uint8)(in.directions | (in.action ? HELD_ACTION_BIT : 0) | (in.rewind ? HELD_REWIND_BIT : 0) |
	               (in.fastForward ? HELD_FAST_BIT : 0));
}

uint8 directionOf(PlayerCommand c) {
	switch (c) {
		case CMD_LEFT:
			return PlayerInput::DIR_LEFT;
		case CMD_RIGHT:
			return PlayerInput::DIR_RIGHT;
		case CMD_UP:
			return PlayerInput::DIR_UP;
		case CMD_DOWN:
			return PlayerInput::DIR_DOWN;
		default:
			return 0;
	}
}

// A game command going down, into the input record.
void applyDown(PlayerInput &in, PlayerCommand c) {
	switch (c) {
		case CMD_ACTION:
			in.action = true;
			break;
		case CMD_CODE:
			in.codeEntry = true;
			break;
		case CMD_PAUSE:
			in.pause = true;
			break;
		case CMD_QUIT:
			in.quit = true;
			break;
		case CMD_SAVE:
			in.saveRequest = true;
			break;
		case CMD_LOAD:
			in.loadRequest = true;
			break;
		case CMD_TURBO:
			in.turboToggle = true;
			break;
		case CMD_SLOT_DOWN:
			in.slotDelta = (int8)(in.slotDelta > -128 ? in.slotDelta - 1 : -128);
			break;
		case CMD_SLOT_UP:
			in.slotDelta = (int8)(in.slotDelta < 127 ? in.slotDelta + 1 : 127);
			break;
		case CMD_FAST_FORWARD:
			in.fastForward = true;
			break;
		case CMD_REWIND:
			in.rewind = true;
			break;
		default:
			in.directions |= directionOf(c);
			break;
	}
}

// A held command let go of.
void applyUp(PlayerInput &in, PlayerCommand c) {
	if (c == CMD_ACTION) {
		in.action = false;
	} else if (c == CMD_FAST_FORWARD) {
		in.fastForward = false;
	} else if (c == CMD_REWIND) {
		in.rewind = false;
	} else {
		in.directions &= (uint8)~directionOf(c);
	}
}

} // namespace

// The keys of an open menu: the arrows, Return (or Space) to choose,
// Escape (or Backspace) to go back; the menu's own key (F1) closes it.
static bool menuKey(uint16 key, Menu::Command &c) {
	switch (key) {
		case KEYCODE_UP:
			c = Menu::CMD_UP;
			return true;
		case KEYCODE_DOWN:
			c = Menu::CMD_DOWN;
			return true;
		case KEYCODE_LEFT:
			c = Menu::CMD_LEFT;
			return true;
		case KEYCODE_RIGHT:
			c = Menu::CMD_RIGHT;
			return true;
		case KEYCODE_RETURN:
		case KEYCODE_KP_ENTER:
		case KEYCODE_SPACE:
			c = Menu::CMD_SELECT;
			return true;
		case KEYCODE_ESCAPE:
		case KEYCODE_BACKSPACE:
			c = Menu::CMD_BACK;
			return true;
		default:
			return false;
	}
}

void Frontend::keyEvent(uint16 key, uint8 mods, bool down) {
	const uint8 before = heldOf(_input);
	if (down && menuOpen()) {
		Menu::Command mc;
		if (_menu.waitingForKey()) {
			menuAction(_menu.key(key, mods));
		} else if (menuKey(key, mc)) {
			menuCommand(mc);
		} else if (_settings.keys.findDown(key, mods) == CMD_MENU) {
			_menu.close();
		}
		return;
	}
	if (_menuReplay) {
		replayKey(key, mods, down);
		return;
	}
	if (down) {
		const PlayerCommand c = _settings.keys.findDown(key, mods);
		if (c >= CMD_FIRST_FRONTEND && !isHeldCommand(c)) {
			runCommand(c);
			return;
		}
		// Every other key but the frontend's goes to the game, which sees
		// the low byte of its code as the typed character.
		if (c < CMD_FIRST_FRONTEND) {
			_typedThisPoll = true;
			_input.typedChar = (uint8)key;
		}
		if (c == CMD_SOUND) {
			toggleSound();
		} else if (c != CMD_NONE) {
			applyDown(_input, c);
		}
	} else {
		const PlayerCommand r = _settings.keys.upRelease(key);
		if (r != CMD_NONE) {
			applyUp(_input, r);
		}
	}
	heldChanged(before);
}

// While a replay drives the game the player's keys reach it no more: only
// the menu, quit and the frontend's keys that leave the game alone (the
// sound, the mode, a screenshot, the overlay) work.
void Frontend::replayKey(uint16 key, uint8 mods, bool down) {
	replayCommand(down ? _settings.keys.findDown(key, mods) : CMD_NONE);
}

void Frontend::replayCommand(PlayerCommand c) {
	if (c == CMD_QUIT) {
		_input.quit = true;
	} else if (c == CMD_SOUND) {
		toggleSound();
	} else if (c >= CMD_FIRST_FRONTEND && !isHeldCommand(c) && c != CMD_RECORD) {
		runCommand(c);
	}
}

void Frontend::commandEvent(PlayerCommand c, bool down) {
	if (c <= CMD_NONE || c >= CMD_COUNT) {
		return;
	}
	const uint8 before = heldOf(_input);
	if (down && menuOpen()) {
		const uint8 dir = directionOf(c);
		if (c == CMD_MENU) {
			_menu.close();
		} else if (_menu.waitingForKey()) {
			// A page waiting for a key to bind takes keys only.
		} else if (dir) {
			menuCommand(dir == PlayerInput::DIR_UP     ? Menu::CMD_UP
			            : dir == PlayerInput::DIR_DOWN ? Menu::CMD_DOWN
			            : dir == PlayerInput::DIR_LEFT ? Menu::CMD_LEFT
			                                           : Menu::CMD_RIGHT);
		} else if (c == CMD_ACTION || c == CMD_CODE) {
			menuCommand(Menu::CMD_SELECT);
		}
		return;
	}
	if (_menuReplay) {
		if (down) {
			replayCommand(c);
		}
		return;
	}
	if (!down) {
		if (isHeldCommand(c)) {
			applyUp(_input, c);
		}
	} else if (c >= CMD_FIRST_FRONTEND && !isHeldCommand(c)) {
		runCommand(c);
		return;
	} else if (c == CMD_SOUND) {
		toggleSound();
	} else {
		applyDown(_input, c);
	}
	heldChanged(before);
}

void Frontend::heldChanged(uint8 before) {
	const uint8 after = heldOf(_input);
	for (uint8 bit = 1; bit != 0 && bit <= HELD_LAST; bit = (uint8)(bit << 1)) {
		if ((after & bit) && !(before & bit)) {
			pressHeld(bit);
		} else if (!(after & bit) && (before & bit)) {
			releaseHeld(bit);
		}
	}
}

// The frontend's own keys, which the game never sees.
void Frontend::runCommand(PlayerCommand c) {
	switch (c) {
		case CMD_VOLUME_DOWN:
			changeVolume(-Settings::VOLUME_STEP, false);
			break;
		case CMD_VOLUME_UP:
			changeVolume(Settings::VOLUME_STEP, false);
			break;
		case CMD_MUTE:
			changeVolume(0, true);
			break;
		case CMD_RECORD:
			_recordToggle = true; // at the end of the poll, with its input complete
			break;
		case CMD_SCREENSHOT:
			screenshot();
			break;
		case CMD_OVERLAY:
			toggleOverlay();
			break;
		case CMD_FULLSCREEN:
		case CMD_SCALE_1:
		case CMD_SCALE_2:
		case CMD_SCALE_3:
			changeMode(c);
			break;
		case CMD_MENU:
			openMenu();
			break;
		default:
			break;
	}
}

// The menu.

void Frontend::openMenu() {
	if (menuOpen() || !_game) {
		return;
	}
	_menu.open(_savePath ? _savePath : ".", _stateSlot);
	menuOptions();
}

void Frontend::menuOptions() {
	Menu::Options o;
	o.fullscreen = _fullscreen;
	o.scale = (int)_scale;
	o.volume = _settings.volume;
	o.muted = _settings.muted;
	_menu.setOptions(o);
	_menu.setKeys(_settings.keys);
}

void Frontend::redrawMenu() {
	if (menuOpen() ? _menu.changed() || !_menuShown : _menuShown) {
		refresh();
	}
}

void Frontend::menuCommand(Menu::Command c) {
	menuAction(_menu.command(c));
}

void Frontend::tapEvent(int x, int y) {
	if (menuOpen() && _scale > 0) {
		menuAction(_menu.tap(x / (int)_scale, y / (int)_scale));
	}
}

void Frontend::menuAction(const Menu::Action &a) {
	switch (a.kind) {
		case Menu::ACTION_SAVE:
		case Menu::ACTION_LOAD:
			// A load takes the game away from the replay.
			if (a.kind == Menu::ACTION_LOAD && _menuReplay) {
				endMenuReplay(false);
			}
			// The slot first; the save or load follows in the next poll,
			// once the engine has taken the slot.
			_slotAction = a.kind == Menu::ACTION_SAVE ? SLOT_ACTION_SAVE : SLOT_ACTION_LOAD;
			_slotActionSlot = (uint8)a.value;
			if (a.value != _stateSlot) {
				_input.slotDelta = (int8)(a.value - _stateSlot);
			}
			break;
		case Menu::ACTION_QUIT:
			_input.quit = true;
			break;
		case Menu::ACTION_REPLAY:
			if (_menuReplay) {
				endMenuReplay(false);
			}
			_replayRequest = a.value;
			// A pause the engine holds ends, so that a frame comes to start it.
			if (_inPauseWait) {
				_input.pause = true;
			}
			break;
		case Menu::ACTION_FULLSCREEN:
			changeMode(CMD_FULLSCREEN);
			break;
		case Menu::ACTION_SCALE:
			pickScale((int)_scale + a.value);
			break;
		case Menu::ACTION_VOLUME:
			changeVolume(a.value * Settings::VOLUME_STEP, false);
			menuOptions();
			break;
		case Menu::ACTION_SET_KEY:
		case Menu::ACTION_ADD_KEY:
		case Menu::ACTION_RESET_KEYS:
			bindKey(a);
			break;
		case Menu::ACTION_RESUME:
		case Menu::ACTION_NONE:
			break;
	}
}

// A key bound on the menu's keys page: into the settings, orv.cfg and the
// menu. A key the command cannot take (it has sixteen) changes nothing.
void Frontend::bindKey(const Menu::Action &a) {
	KeyMap keys = _settings.keys;
	const PlayerCommand c = (PlayerCommand)a.value;
	if (a.kind == Menu::ACTION_RESET_KEYS) {
		keys = KeyMap();
	} else if (a.kind == Menu::ACTION_SET_KEY) {
		keys.unbindAll(c);
	}
	if (a.kind != Menu::ACTION_RESET_KEYS && !keys.bind(c, a.key)) {
		showMessage("No room for another key");
		return;
	}
	_settings.keys = keys;
	saveSettings();
	_menu.setKeys(_settings.keys);
}

void Frontend::pendingSlotAction() {
	if (_slotAction == SLOT_ACTION_NONE || _slotActionSlot != _stateSlot) {
		return;
	}
	if (_slotAction == SLOT_ACTION_SAVE) {
		_input.saveRequest = true;
	} else {
		_input.loadRequest = true;
	}
	_slotAction = SLOT_ACTION_NONE;
}

void Frontend::writeThumb(uint8 slot) {
	if (_savePath && !writeSlotThumb(_savePath, slot, _shownPage, _rawPalette)) {
		char name[32];
		slotThumbName(slot, name, sizeof(name));
		warning("Unable to write the slot picture '%s'", name);
	}
}

// A key that goes down and up within one poll would never be seen held by
// the frame that reads the input. Its release is kept back until the next
// poll, so the frame after the tap sees it held once.
void Frontend::pressHeld(uint8 bit) {
	_heldBits |= bit;
	_downThisPoll |= bit;
	_releaseNextPoll &= (uint8)~bit;
}

void Frontend::releaseHeld(uint8 bit) {
	if (_downThisPoll & bit) {
		_releaseNextPoll |= bit;
	} else {
		_heldBits &= (uint8)~bit;
	}
}

void Frontend::padButton(uint8 button, bool down) {
	for (int i = 0; i < PAD_MAP_SIZE; ++i) {
		const PlayerCommand c = PAD_MAP[i].command;
		if (button != _settings.padButton(c)) {
			continue;
		}
		if (menuOpen()) {
			// In the menu the action button chooses, the others go back,
			// the menu button closes it.
			if (down && c == CMD_MENU) {
				_menu.close();
			} else if (down) {
				menuCommand(c == CMD_ACTION ? Menu::CMD_SELECT : Menu::CMD_BACK);
			}
			continue;
		}
		if (c == CMD_MENU) {
			if (down) {
				openMenu();
			}
		} else if (_menuReplay) {
			continue; // the replay drives the game
		} else if (c == CMD_ACTION) {
			if (down) {
				pressHeld(HELD_ACTION);
			} else {
				releaseHeld(HELD_ACTION);
			}
		} else if (down) {
			applyDown(_input, c);
		}
	}
}

void Frontend::padHat(uint8 dirs) {
	_padHatDirs = dirs;
	padDirections();
}

void Frontend::padAxis(uint8 axis, int value) {
	if (axis >= 2) {
		return;
	}
	// Counted from half-way out, so a stick at rest or a little off centre
	// gives no direction.
	const bool x = axis == 0;
	const uint8 minus = x ? PlayerInput::DIR_LEFT : PlayerInput::DIR_UP;
	const uint8 plus = x ? PlayerInput::DIR_RIGHT : PlayerInput::DIR_DOWN;
	_padAxisDirs &= (uint8) ~(minus | plus);
	if (value <= -PAD_AXIS_THRESHOLD) {
		_padAxisDirs |= minus;
	} else if (value >= PAD_AXIS_THRESHOLD) {
		_padAxisDirs |= plus;
	}
	padDirections();
}

// The pad's hat and stick together give its directions; a direction that
// comes or goes is pressed or released like an arrow key.
void Frontend::padDirections() {
	const uint8 now = _padHatDirs | _padAxisDirs;
	if (menuOpen()) {
		// A direction that comes steps the menu once.
		const uint8 came = (uint8)(now & ~_padDirs);
		const struct {
			uint8 dir;
			Menu::Command c;
		} steps[] = {{PlayerInput::DIR_UP, Menu::CMD_UP},
		             {PlayerInput::DIR_DOWN, Menu::CMD_DOWN},
		             {PlayerInput::DIR_LEFT, Menu::CMD_LEFT},
		             {PlayerInput::DIR_RIGHT, Menu::CMD_RIGHT}};
		for (const auto &st : steps) {
			if (came & st.dir) {
				menuCommand(st.c);
			}
		}
	}
	for (uint8 bit = PlayerInput::DIR_LEFT; bit <= PlayerInput::DIR_DOWN && !_menuReplay; bit = (uint8)(bit << 1)) {
		if ((now & bit) && !(_padDirs & bit)) {
			pressHeld(bit);
		} else if (!(now & bit) && (_padDirs & bit)) {
			releaseHeld(bit);
		}
	}
	_padDirs = now;
}

void Frontend::pollEvents() {
	poll(false);
}

// A poll of a frame the menu holds (heldFrame) is not one the game sees: the
// engine takes its input with the next frame's poll, so the recorder writes
// it there, as the changes since the first held poll, and a replay gives
// nothing to it.
void Frontend::poll(bool heldFrame) {
	if (_osd.onScreen && !_osd.active(getTimeMs())) {
		refresh(); // the message's time is up: the picture without it
	}
	// The engine said it holds the game in a pause. The wait's first poll
	// comes right after the frame's own, with no time between them; the
	// later ones each take a group of events of their own in a replay.
	const bool pauseWait = !heldFrame && _inPauseWait && _pauseWaitPolls++ > 0;
	if (_recorder.recording() && !heldFrame) {
		_recorder.beginPoll(_displays, _inPauseWait);
	}
	const PlayerInput atStart = _input;
	const PlayerInput before = _heldPolls ? _beforeHeldPolls : atStart;
	if (!_heldPolls) {
		_typedThisPoll = false;
	}
	_heldBits &= (uint8)~_releaseNextPoll;
	_releaseNextPoll = 0;
	_downThisPoll = 0;
	copyHeld();
	readEvents();
	if (_replaying && !heldFrame) {
		// The script's keys as if they had been pressed in this poll. The
		// quit that ends a recording ends the menu's replay of it, not the
		// run.
		bool ended = false;
		_replay.poll(_displays - _replayBase, pauseWait, [this, &ended](const InputScript::Event &scripted) {
			if (_menuReplay && (ended || scripted.kind == InputScript::EV_QUIT)) {
				ended = true;
				return;
			}
			const uint8 held = heldOf(_input);
			applyInputEvent(_input, scripted);
			heldChanged(held);
		});
		if (_menuReplay && (ended || _replay.finished())) {
			endMenuReplay(true);
		}
	}
	copyHeld();
	pendingSlotAction();
	_heldPolls = heldFrame;
	_beforeHeldPolls = before;
	if (!heldFrame && _recorder.recording()) {
		recordPoll(before);
	}
	// F9 waits for a poll the game sees.
	if (_recordToggle && !heldFrame) {
		_recordToggle = false;
		toggleRecording(_inPauseWait);
	}
	if (_input.saveRequest && !atStart.saveRequest) {
		// The engine saves the slot right after this poll, the state of the
		// picture on the screen now.
		writeThumb(_stateSlot);
	}
	updateIndicators();
	redrawMenu();
}

void Frontend::copyHeld() {
	_input.directions = _heldBits & HELD_DIRECTIONS;
	_input.action = (_heldBits & HELD_ACTION) != 0;
	_input.rewind = (_heldBits & HELD_REWIND) != 0;
	_input.fastForward = (_heldBits & HELD_FAST) != 0;
}
