// SPDX-License-Identifier: MIT
#include "sfxplayer.h"

#include "mixer.h"
#include "resource.h"
#include "systemstub.h"
#include "util.h"

#include <string.h>

SfxPlayer::SfxPlayer(Mixer *mix, Resource *res, SystemStub *stub)
    : _mixer(mix), _resource(res), _system(stub), _mutex(0), _timerId(0), _delay(0), _resNum(0), _moduleNum(0),
      _firstOrder(0), _markVar(0), _rowDueMs(0) {
	memset(&_sfxMod, 0, sizeof(_sfxMod));
}

void SfxPlayer::init() {
	_mutex = _system->createMutex();
}

void SfxPlayer::free() {
	// stop waits for a row callback still running, which takes the mutex.
	stop();
	_system->destroyMutex(_mutex);
	_mutex = 0;
}

uint16 SfxPlayer::tempoToMs(uint16 tempo) {
	const uint32 ms = (uint32)tempo * 60 / 7050;
	return ms ? (uint16)ms : 1;
}

void SfxPlayer::setEventsDelay(uint16 tempo) {
	debug(DEBUG_SOUND, "SfxPlayer::setEventsDelay(%d)", tempo);
	MutexStack lock(_system, _mutex);
	_delay = tempoToMs(tempo);
}

// The catalogue entry num, or null when num lies outside the catalogue.
static MemEntry *findEntry(Resource *res, uint16 num) {
	if (num >= res->_numMemList || num >= Resource::MAX_MEM_LIST) {
		return 0;
	}
	return &res->_memList[num];
}

void SfxPlayer::loadSfxModule(uint16 resNum, uint16 delay, uint8 pos) {
	debug(DEBUG_SOUND, "SfxPlayer::loadSfxModule(0x%X, %d, %d)", resNum, delay, pos);
	MutexStack lock(_system, _mutex);
	const MemEntry *me = findEntry(_resource, resNum);
	// A module too short for its header is refused like one that is not loaded.
	if (!me || me->state != Resource::STATE_LOADED || me->type != Resource::TYPE_MODULE || !me->dataPtr ||
	    me->unpackedSize < MODULE_HEADER_SIZE) {
		warning("SfxPlayer::loadSfxModule() ec=0x%X", 0xF8);
		return;
	}
	const uint8 *p = me->dataPtr;
	_resNum = resNum;
	_moduleNum = resNum;
	_firstOrder = pos;
	memset(&_sfxMod, 0, sizeof(_sfxMod));
	_sfxMod.curOrder = pos;
	_sfxMod.numOrder = p[MODULE_NUM_ORDERS];
	debug(DEBUG_SOUND, "SfxPlayer::loadSfxModule() curOrder = 0x%X numOrder = 0x%X", _sfxMod.curOrder,
	      _sfxMod.numOrder);
	memcpy(_sfxMod.orderTable, p + MODULE_ORDER_TABLE, ORDER_TABLE_SIZE);
	_delay = tempoToMs(delay != 0 ? delay : READ_BE_UINT16(p));
	_sfxMod.data = p + MODULE_HEADER_SIZE;
	_sfxMod.dataSize = me->unpackedSize - MODULE_HEADER_SIZE;
	debug(DEBUG_SOUND, "SfxPlayer::loadSfxModule() eventDelay = %d ms", _delay);
	prepareInstruments(p + 2);
}

void SfxPlayer::prepareInstruments(const uint8 *p) {
	memset(_sfxMod.samples, 0, sizeof(_sfxMod.samples));
	for (int i = 0; i < NUM_INSTRUMENTS; ++i, p += 4) {
		const uint16 resNum = READ_BE_UINT16(p);
		if (resNum == 0) {
			continue;
		}
		SfxInstrument *ins = &_sfxMod.samples[i];
		ins->volume = READ_BE_UINT16(p + 2);
		const MemEntry *me = findEntry(_resource, resNum);
		if (!me || me->state != Resource::STATE_LOADED || me->type != Resource::TYPE_SAMPLE || !me->dataPtr) {
			error("Error loading instrument 0x%X", resNum);
		}
		ins->data = me->dataPtr;
		ins->size = me->unpackedSize;
		// The first four samples are silenced. The audio thread may be
		// playing this very sample as an effect, so the bytes change under
		// the mixer's lock (the player's lock is already held: same order).
		{
			MutexStack mixLock(_system, _mixer->_mutex);
			for (uint32 b = Mixer::SAMPLE_HEADER_SIZE; b < Mixer::SAMPLE_HEADER_SIZE + 4 && b < ins->size; ++b) {
				ins->data[b] = 0;
			}
		}
		debug(DEBUG_SOUND, "Loaded instrument 0x%X n=%d volume=%d", resNum, i, ins->volume);
	}
}

bool SfxPlayer::heldModuleIsLoaded() {
	const MemEntry *me = findEntry(_resource, _moduleNum);
	if (!_sfxMod.data || !me || me->state != Resource::STATE_LOADED || me->type != Resource::TYPE_MODULE ||
	    !me->dataPtr || me->unpackedSize < MODULE_HEADER_SIZE || me->dataPtr + MODULE_HEADER_SIZE != _sfxMod.data ||
	    (uint32)(me->unpackedSize - MODULE_HEADER_SIZE) != _sfxMod.dataSize) {
		return false;
	}
	// The module's header still names its instruments.
	const uint8 *p = me->dataPtr + 2;
	for (int i = 0; i < NUM_INSTRUMENTS; ++i, p += 4) {
		SfxInstrument *ins = &_sfxMod.samples[i];
		const MemEntry *se = findEntry(_resource, READ_BE_UINT16(p));
		if (ins->data && (!se || se->state != Resource::STATE_LOADED || se->type != Resource::TYPE_SAMPLE ||
		                  se->dataPtr != ins->data || se->unpackedSize != ins->size)) {
			ins->data = 0;
			ins->size = 0;
		}
	}
	return true;
}

void SfxPlayer::removeRowTimer() {
	void *timer;
	{
		MutexStack lock(_system, _mutex);
		timer = _timerId;
		_timerId = 0;
	}
	if (timer) {
		_system->removeTimer(timer);
	}
}

void SfxPlayer::start() {
	debug(DEBUG_SOUND, "SfxPlayer::start()");
	// Only one row timer may run: a second would keep calling handleEvents
	// with no id left to stop it by.
	removeRowTimer();
	MutexStack lock(_system, _mutex);
	if (!heldModuleIsLoaded()) {
		// Nothing held, or its memory may now hold other data: there are
		// no patterns to play, so no timer is started.
		debug(DEBUG_SOUND, "SfxPlayer::start() no module");
		memset(&_sfxMod, 0, sizeof(_sfxMod));
		_moduleNum = 0;
		_resNum = 0;
		return;
	}
	if (_resNum == 0) {
		// Stopped, or at the end of the song: the held module plays again.
		// A stopped song goes on from the order it had reached; only one
		// that has played to its end starts again at the order it was
		// loaded at.
		_resNum = _moduleNum;
		if (_sfxMod.curOrder >= endOrder()) {
			_sfxMod.curOrder = _firstOrder;
		}
	}
	_sfxMod.curPos = 0;
	_rowDueMs = _system->getTimeMs() + _delay;
	_timerId = _system->addTimer(_delay, SfxPlayer::eventsCallback, this);
}

void SfxPlayer::stop() {
	debug(DEBUG_SOUND, "SfxPlayer::stop()");
	{
		MutexStack lock(_system, _mutex);
		_resNum = 0;
	}
	removeRowTimer();
}

uint32 SfxPlayer::handleEvents() {
	MutexStack lock(_system, _mutex);
	if (_resNum == 0 || !_timerId || !_sfxMod.data) {
		// A row that was already due when the music was stopped.
		return 0;
	}
	const uint8 endOrder = this->endOrder();
	if (_sfxMod.curOrder >= endOrder) {
		debug(DEBUG_SOUND, "SfxPlayer::handleEvents() order 0x%X past the end of the song", _sfxMod.curOrder);
		endSong();
		return 0;
	}
	const uint8 order = _sfxMod.orderTable[_sfxMod.curOrder];
	const uint32 rowOffset = (uint32)order * PATTERN_SIZE + _sfxMod.curPos;
	// A pattern (or a restored row position) beyond the resource plays as silence.
	if (_sfxMod.curPos < PATTERN_SIZE && rowOffset + ROW_SIZE <= _sfxMod.dataSize) {
		const uint8 *row = _sfxMod.data + rowOffset;
		for (uint8 ch = 0; ch < NUM_CHANNELS; ++ch) {
			handlePattern(ch, row + ch * CELL_SIZE);
		}
	}
	_sfxMod.curPos += ROW_SIZE;
	debug(DEBUG_SOUND, "SfxPlayer::handleEvents() order = 0x%X curPos = 0x%X", order, _sfxMod.curPos);
	if (_sfxMod.curPos >= PATTERN_SIZE) {
		_sfxMod.curPos = 0;
		const uint8 next = _sfxMod.curOrder + 1;
		_sfxMod.curOrder = next;
		if (next >= endOrder) {
			endSong();
			return 0;
		}
	}
	_rowDueMs = _system->getTimeMs() + _delay;
	return _delay;
}

uint8 SfxPlayer::endOrder() const {
	// Orders from 128 on do not exist in the table: a count above 128 ends
	// the song there, and a start order at or past the end ends it at once.
	return _sfxMod.numOrder > ORDER_TABLE_SIZE ? (uint8)ORDER_TABLE_SIZE : _sfxMod.numOrder;
}

void SfxPlayer::endSong() {
	_resNum = 0;
	_mixer->stopAll();
}

void SfxPlayer::handlePattern(uint8 channel, const uint8 *data) {
	const uint16 note1 = READ_BE_UINT16(data);
	const uint16 note2 = READ_BE_UINT16(data + 2);
	if (note1 == CELL_MARK) {
		debug(DEBUG_SOUND, "SfxPlayer::handlePattern() _scriptVars[0xF4] = 0x%X", note2);
		storeMusicMark(note2);
		return;
	}
	MixerChunk chunk;
	bool prepared = false;
	int volume = 0;
	const uint16 n = note2 >> 12;
	if (n != 0 && _sfxMod.samples[n - 1].data) {
		const SfxInstrument *ins = &_sfxMod.samples[n - 1];
		debug(DEBUG_SOUND, "SfxPlayer::handlePattern() preparing sample %d", n);
		makeSampleChunk(&chunk, ins->data, ins->size);
		// Computed in int, so instrument volumes near the 16-bit limit
		// neither wrap under "up" (it still gives at most 63) nor under "down".
		volume = ins->volume;
		const int effect = (note2 >> 8) & 0xF;
		const int arg = note2 & 0xFF;
		if (effect == EFFECT_VOLUME_UP) {
			volume += arg;
			if (volume > 0x3F) {
				volume = 0x3F;
			}
		} else if (effect == EFFECT_VOLUME_DOWN) {
			volume -= arg;
			if (volume < 0) {
				volume = 0;
			}
		}
		_mixer->setChannelVolume(channel, volume & 0xFF);
		prepared = true;
	}
	if (note1 == CELL_NO_NOTE) {
		// No new note.
	} else if (note1 == CELL_STOP) {
		_mixer->stopChannel(channel);
	} else if (prepared) {
		if (note1 < MIN_PERIOD || note1 > MAX_PERIOD) {
			debug(DEBUG_SOUND, "SfxPlayer::handlePattern() ignoring period 0x%X", note1);
			return;
		}
		const uint16 freq = (uint16)(7159092 / (2 * (uint32)note1));
		debug(DEBUG_SOUND, "SfxPlayer::handlePattern() adding sample freq = 0x%X", freq);
		_mixer->playChannel(channel, &chunk, freq, volume & 0xFF);
	}
}

void SfxPlayer::storeMusicMark(uint16 value) {
	if (_markVar) {
		__atomic_store_n(_markVar, (int16)value, __ATOMIC_RELAXED);
	}
}

uint32 SfxPlayer::eventsCallback(uint32 interval, void *param) {
	return ((SfxPlayer *)param)->handleEvents();
}
