/*
 * Builds a player tied to its mixer, resource and platform, with no mutex, timer or module yet. A
 * _resNum of 0 means no music, so loading such a state restarts nothing.
 */
#include "sfxplayer.h"

// Filled in by the sound work.
SfxPlayer::SfxPlayer(Mixer *mix, Resource *res, SystemStub *stub)
	: _mixer(mix), _resource(res), _system(stub), _mutex(0), _timerId(0), _delay(0), _resNum(0), _markVar(0) {}
void SfxPlayer::init() {}
void SfxPlayer::free() {}
void SfxPlayer::setEventsDelay(uint16 tempo) {}
void SfxPlayer::loadSfxModule(uint16 resNum, uint16 delay, uint8 pos) {}
void SfxPlayer::prepareInstruments(const uint8 *p) {}
void SfxPlayer::start() {}
void SfxPlayer::stop() {}
void SfxPlayer::handleEvents() {}
void SfxPlayer::handlePattern(uint8 channel, const uint8 *patternData) {}
uint32 SfxPlayer::eventsCallback(uint32 interval, void *param) { return 0; }
