#include "mixer.h"

// Filled in by the sound work.
Mixer::Mixer(SystemStub *stub) : _mutex(0), _system(stub) {}
void Mixer::init() {}
void Mixer::free() {}
void Mixer::playChannel(uint8 channel, const MixerChunk *mc, uint16 freq, uint8 volume) {}
void Mixer::stopChannel(uint8 channel) {}
void Mixer::setChannelVolume(uint8 channel, uint8 volume) {}
void Mixer::stopAll() {}
void Mixer::mix(int8 *buf, int len) {}
void Mixer::mixCallback(void *param, uint8 *buf, int len) {}
