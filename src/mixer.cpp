#include "mixer.h"

#include "systemstub.h"
#include "util.h"

#include <string.h>

void makeSampleChunk(MixerChunk *mc, const uint8 *res, uint32 resSize) {
	memset(mc, 0, sizeof(*mc));
	if (!res || resSize < Mixer::SAMPLE_HEADER_SIZE) {
		return;
	}
	uint16 len = (uint16)(READ_BE_UINT16(res) * 2);
	uint16 loopLen = (uint16)(READ_BE_UINT16(res + 2) * 2);
	// Word counts that run past the resource are cut to the samples it holds:
	// the once-played part first, then the loop.
	const uint32 avail = resSize - Mixer::SAMPLE_HEADER_SIZE;
	if (len > avail) {
		len = (uint16)avail;
	}
	if (loopLen > avail - len) {
		loopLen = (uint16)(avail - len);
	}
	mc->data = res + Mixer::SAMPLE_HEADER_SIZE;
	mc->len = len;
	mc->loopLen = loopLen;
	mc->loopPos = loopLen ? len : 0;
}

Mixer::Mixer(SystemStub *stub) : _mutex(0), _system(stub) {
	memset(_channels, 0, sizeof(_channels));
}

void Mixer::init() {
	memset(_channels, 0, sizeof(_channels));
	_mutex = _system->createMutex();
	_system->startAudio(Mixer::mixCallback, this);
}

void Mixer::free() {
	stopAll();
	_system->stopAudio();
	_system->destroyMutex(_mutex);
	_mutex = 0;
}

void Mixer::playChannel(uint8 channel, const MixerChunk *mc, uint16 freq, uint8 volume) {
	debug(DEBUG_SOUND, "Mixer::playChannel(%d, %d, %d)", channel, freq, volume);
	ORV_ASSERT(channel < NUM_CHANNELS);
	// A platform that reports no output rate gets a still channel rather than
	// a division by zero.
	const uint32 rate = _system->getAudioRate();
	uint32 inc = rate ? ((uint32)freq << 8) / rate : 0;
	if (inc > MAX_CHUNK_INC) {
		inc = MAX_CHUNK_INC;
	}
	MutexStack lock(_system, _mutex);
	MixerChannel *ch = &_channels[channel];
	ch->active = 1;
	ch->volume = volume;
	ch->chunk = *mc;
	ch->chunkPos = 0;
	ch->chunkInc = inc;
}

void Mixer::stopChannel(uint8 channel) {
	debug(DEBUG_SOUND, "Mixer::stopChannel(%d)", channel);
	ORV_ASSERT(channel < NUM_CHANNELS);
	MutexStack lock(_system, _mutex);
	_channels[channel].active = 0;
}

void Mixer::setChannelVolume(uint8 channel, uint8 volume) {
	debug(DEBUG_SOUND, "Mixer::setChannelVolume(%d, %d)", channel, volume);
	ORV_ASSERT(channel < NUM_CHANNELS);
	MutexStack lock(_system, _mutex);
	_channels[channel].volume = volume;
}

void Mixer::stopAll() {
	debug(DEBUG_SOUND, "Mixer::stopAll()");
	MutexStack lock(_system, _mutex);
	for (uint8 i = 0; i < NUM_CHANNELS; ++i) {
		_channels[i].active = 0;
	}
}

static inline int8 addClamp(int a, int b) {
	int sum = a + b;
	if (sum < -128) {
		sum = -128;
	} else if (sum > 127) {
		sum = 127;
	}
	return (int8)sum;
}

// Floor division by 256, written out so that it does not depend on how the
// compiler shifts negative values.
static inline int floorDiv256(int x) {
	return x >= 0 ? x / 256 : -((-x + 255) / 256);
}

void Mixer::mix(int8 *buf, int len) {
	if (len <= 0) {
		return;
	}
	MutexStack lock(_system, _mutex);
	memset(buf, 0, len);
	for (uint8 i = 0; i < NUM_CHANNELS; ++i) {
		MixerChannel *ch = &_channels[i];
		if (!ch->active) {
			continue;
		}
		const int8 *data = (const int8 *)ch->chunk.data;
		const uint32 loopPos = ch->chunk.loopPos;
		const bool looping = ch->chunk.loopLen != 0;
		// The index of the last sample that may be read. A loop that would
		// end beyond the 16-bit index range ends at its top; a non-looping
		// chunk of no samples has nothing to play.
		uint32 last;
		if (looping) {
			last = loopPos + ch->chunk.loopLen - 1;
			if (last > 0xFFFF) {
				last = 0xFFFF;
			}
		} else if (ch->chunk.len == 0) {
			debug(DEBUG_SOUND, "Stopping sample on channel %d", i);
			ch->active = 0;
			continue;
		} else {
			last = ch->chunk.len - 1;
		}
		if (!data) {
			ch->active = 0;
			continue;
		}
		const int volume = ch->volume;
		// A restored state may carry any increment; playChannel never sets
		// one above the cap.
		const uint32 inc = ch->chunkInc < (uint32)MAX_CHUNK_INC ? ch->chunkInc : (uint32)MAX_CHUNK_INC;
		// At one sample per output sample or less the index moves by at most
		// one, so it cannot step over the last index.
		const bool canOvershoot = inc > 256;
		uint32 pos = ch->chunkPos;
		for (int j = 0; j < len; ++j) {
			const uint32 frac = pos & 0xFF;
			uint32 p1 = (pos >> 8) & 0xFFFF;
			uint32 p2;
			pos += inc;
			// An increment above one sample can step over the last index
			// without landing on it, and near the top of the 16-bit index
			// range even wrap round to the start. The position then rests on
			// the last index, so the chunk ends or loops as if it had landed
			// there and nothing past the last index is read.
			if (canOvershoot && p1 < last && (frac + inc) >> 8 > last - p1) {
				pos = last << 8 | (pos & 0xFF);
			}
			if (p1 >= last) {
				if (!looping) {
					debug(DEBUG_SOUND, "Stopping sample on channel %d", i);
					ch->active = 0;
					break;
				}
				debug(DEBUG_SOUND, "Looping sample on channel %d", i);
				p1 = last;
				pos = loopPos << 8;
				p2 = loopPos;
			} else {
				p2 = p1 + 1;
			}
			const int s = floorDiv256((255 - (int)frac) * data[p1] + (int)frac * data[p2]);
			const int v = s * volume / 64;
			buf[j] = addClamp(buf[j], v);
		}
		ch->chunkPos = pos;
	}
}

void Mixer::mixCallback(void *param, uint8 *buf, int len) {
	((Mixer *)param)->mix((int8 *)buf, len);
}
