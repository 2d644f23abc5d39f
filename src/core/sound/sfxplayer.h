// SPDX-License-Identifier: MIT
// The four-channel music module player, driven by a row timer.
//
// Player states (guarded by _mutex):
//
//	state    | _resNum | _sfxMod.data | timer   | enters through
//	empty    | 0       | null         | none    | construction, a start whose module's entry is gone
//	stopped  | 0       | held         | none    | stop, end of the song
//	loaded   | set     | held         | none    | loadSfxModule
//	playing  | set     | held         | running | start
//
// The module is held across a stop, the end of the song and a failed load:
// a start in the stopped state plays it again from the first row of the
// order it had reached, or, when it had played to its end, from the order it
// was loaded at. It is dropped only once its catalogue entry is no longer loaded where
// it was (a part change or a state load released it), since that memory may
// now hold other data; a start then adds no timer, as in the empty state.
//
// At most one timer ever calls handleEvents: a start removes the previous
// one first. The timer is removed with the mutex released, since the
// platform waits for a running callback, which takes the mutex; and the id
// is kept after the song ended (its callback returned 0), so that stop and
// free still wait for that last callback before the mutex goes.
#ifndef ORV_SFXPLAYER_H
#define ORV_SFXPLAYER_H

#include "intern.h"

struct Mixer;
struct Resource;
struct Serializer;
struct SystemStub;

struct SfxInstrument {
	uint8 *data;
	uint16 volume;
	uint16 size; // bytes of the sample resource, header included
};

struct SfxModule {
	const uint8 *data;
	uint32 dataSize; // bytes of pattern data in the resource (from data on)
	uint16 curPos;
	uint8 curOrder;
	uint8 numOrder;
	uint8 orderTable[0x80];
	SfxInstrument samples[15];
};

struct SfxPlayer {
	// A module: the tempo word, NUM_INSTRUMENTS pairs of words (sample
	// resource, volume), the number of orders at MODULE_NUM_ORDERS, the order
	// table at MODULE_ORDER_TABLE, then from MODULE_HEADER_SIZE on patterns
	// of 64 rows of one cell per channel.
	enum {
		MODULE_NUM_ORDERS = 0x3F,
		MODULE_ORDER_TABLE = 0x40,
		MODULE_HEADER_SIZE = 0xC0,
		PATTERN_SIZE = 1024,
		CELL_SIZE = 4,
		ROW_SIZE = 4 * CELL_SIZE,
		NUM_INSTRUMENTS = 15,
		ORDER_TABLE_SIZE = 0x80,
		MIN_PERIOD = 0x37,
		MAX_PERIOD = 0xFFF
	};

	// A cell is two words. The first is a period (a note to play), or one of
	// these; the second holds the instrument (top four bits, 0 for none), an
	// effect (next four) and the effect's argument (low byte).
	enum {
		CELL_NO_NOTE = 0,
		CELL_MARK = 0xFFFD, // the second word goes to the music-mark variable
		CELL_STOP = 0xFFFE  // the channel stops
	};
	// Effects on the instrument's volume, by the argument.
	enum { EFFECT_VOLUME_UP = 5, EFFECT_VOLUME_DOWN = 6 };

	Mixer *_mixer;
	Resource *_resource;
	SystemStub *_system;
	void *_mutex;
	void *_timerId;
	uint16 _delay;
	uint16 _resNum;
	SfxModule _sfxMod;
	uint16 _moduleNum; // catalogue entry of the held module (0: none)
	uint8 _firstOrder; // the order the held module was loaded at
	int16 *_markVar;
	// When the row timer's next call is due (the platform's clock), while it
	// runs: a snapshot keeps how far off that is.
	uint32 _rowDueMs;

	SfxPlayer(Mixer *mix, Resource *res, SystemStub *stub);

	void init();
	void free();

	void setEventsDelay(uint16 tempo);
	void loadSfxModule(uint16 resNum, uint16 delay, uint8 pos);
	void prepareInstruments(const uint8 *p);
	void start();
	void stop();
	// One row; returns the delay to the next row, or 0 once the music is
	// over or stopped, which ends the row timer.
	uint32 handleEvents();
	void handlePattern(uint8 channel, const uint8 *patternData);
	// Writes a mark cell's value into the script variable 0xF4. The timer
	// thread stores it while the scripts may be reading it, without a lock:
	// a relaxed atomic store, matched by the script machine's relaxed loads
	// (Logic::var), since the scripts only poll it.
	void storeMusicMark(uint16 value);
	// End of the song (called holding the mutex): stopped, all mixer
	// channels stopped; the caller's 0 ends the timer.
	void endSong();
	// One past the last order the song plays (at most the order table's size).
	uint8 endOrder() const;
	// True when the held module's entry (and each instrument's) is still
	// loaded where the player took it from; instruments that are gone are
	// silenced. Called holding the mutex.
	bool heldModuleIsLoaded();
	// Removes the row timer, if any, with the mutex released.
	void removeRowTimer();

	// Tempo in module units to milliseconds per row (at least 1, so that a
	// zero tempo cannot make the row timer fire without end).
	static uint16 tempoToMs(uint16 tempo);

	static uint32 eventsCallback(uint32 interval, void *param);

	void saveOrLoad(Serializer &ser);
};

#endif
