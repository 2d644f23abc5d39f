#include "logic.h"

// The script's two sound commands; filled in by the sound work.
// Playback rates in Hz for the script's frequency operand, about a semitone apart.
const uint16 Logic::freqTable[] = {
	3327, 3523, 3729, 3951, 4182, 4430, 4697, 4972, 5279, 5593,
	5926, 6280, 6653, 7046, 7457, 7902, 8363, 8860, 9395, 9943,
	10559, 11186, 11852, 12560, 13307, 14093, 14915, 15839, 16727, 17720,
	18840, 19886, 21056, 22372, 23706, 25032, 26515, 28185, 29829, 31677
};

void Logic::snd_playSound(uint16 resNum, uint8 freq, uint8 vol, uint8 channel) {}
void Logic::snd_playMusic(uint16 resNum, uint16 delay, uint8 pos) {}
