// SPDX-License-Identifier: MIT
#include "logic.h"

#include "mixer.h"
#include "resource.h"
#include "sfxplayer.h"
#include "util.h"

// Playback rates in Hz for the script's frequency operand, about a semitone apart.
const uint16 Logic::freqTable[] = {3327,  3523,  3729,  3951,  4182,  4430,  4697,  4972,  5279,  5593,
                                   5926,  6280,  6653,  7046,  7457,  7902,  8363,  8860,  9395,  9943,
                                   10559, 11186, 11852, 12560, 13307, 14093, 14915, 15839, 16727, 17720,
                                   18840, 19886, 21056, 22372, 23706, 25032, 26515, 28185, 29829, 31677};

enum { NUM_FREQS = sizeof(Logic::freqTable) / sizeof(Logic::freqTable[0]) };

void Logic::snd_playSound(uint16 resNum, uint8 freq, uint8 vol, uint8 channel) {
	debug(DEBUG_SOUND, "snd_playSound(0x%X, %d, %d, %d)", resNum, freq, vol, channel);
	if (resNum >= _resource->_numMemList || resNum >= Resource::MAX_MEM_LIST) {
		return;
	}
	const MemEntry *me = &_resource->_memList[resNum];
	if (me->state != Resource::STATE_LOADED || !me->dataPtr) {
		return;
	}
	// Playing uses the channel's two low bits; stopping does the same, so a
	// script's channel number means one channel whatever it asks for.
	const uint8 ch = channel & 3;
	if (vol == 0) {
		_mixer->stopChannel(ch);
		return;
	}
	if (freq >= NUM_FREQS) {
		warning("Logic::snd_playSound() frequency index %d out of range", freq);
		return;
	}
	MixerChunk mc;
	makeSampleChunk(&mc, me->dataPtr, me->unpackedSize);
	_mixer->playChannel(ch, &mc, freqTable[freq], vol < 63 ? vol : 63);
}

void Logic::snd_playMusic(uint16 resNum, uint16 delay, uint8 pos) {
	debug(DEBUG_SOUND, "snd_playMusic(0x%X, %d, %d)", resNum, delay, pos);
	if (resNum != 0) {
		// A failed load leaves the previous module in place; the start
		// still follows, as the script asked.
		_sfxPlayer->loadSfxModule(resNum, delay, pos);
		_sfxPlayer->start();
	} else if (delay != 0) {
		_sfxPlayer->setEventsDelay(delay);
	} else {
		_sfxPlayer->stop();
	}
}
