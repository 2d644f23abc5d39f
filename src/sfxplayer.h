// The four-channel music module player, driven by a row timer.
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
};

struct SfxModule {
	const uint8 *data;
	uint16 curPos;
	// After a load the module restarts from this order, not from curPos.
	uint8 curOrder;
	uint8 numOrder;
	uint8 orderTable[0x80];
	SfxInstrument samples[15];
};

struct SfxPattern {
	uint16 note_1;
	uint16 note_2;
	uint16 sampleStart;
	uint8 *sampleBuffer;
	uint16 sampleLen;
	uint16 loopPos;
	uint8 *loopData;
	uint16 loopLen;
	uint16 sampleVolume;
};

struct SfxPlayer {
	Mixer *_mixer;
	Resource *_resource;
	SystemStub *_system;
	// Held while saveOrLoad transfers the fields below, but released before it calls loadSfxModule
	// and start.
	void *_mutex;
	void *_timerId;
	// Milliseconds per row; a state file has one byte for it, so a restored delay is at most 255.
	uint16 _delay;
	// Memory-list index of the module, 0 for none, so entry 0 can't be music.
	uint16 _resNum;
	SfxModule _sfxMod;
	int16 *_markVar;

	SfxPlayer(Mixer *mix, Resource *res, SystemStub *stub);

	void init();
	void free();

	void setEventsDelay(uint16 tempo);
	void loadSfxModule(uint16 resNum, uint16 delay, uint8 pos);
	void prepareInstruments(const uint8 *p);
	void start();
	void stop();
	void handleEvents();
	void handlePattern(uint8 channel, const uint8 *patternData);

	static uint32 eventsCallback(uint32 interval, void *param);

	void saveOrLoad(Serializer &ser);
};

#endif
