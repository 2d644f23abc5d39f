// The four-channel sample mixer.
#ifndef ORV_MIXER_H
#define ORV_MIXER_H

#include "intern.h"

struct Serializer;
struct SystemStub;

#define NUM_CHANNELS 4

struct MixerChunk {
	const uint8 *data;
	uint16 len;
	uint16 loopPos;
	// Zero plays the chunk once; otherwise its end jumps back to loopPos.
	uint16 loopLen;
};

struct MixerChannel {
	uint8 active;
	uint8 volume;
	MixerChunk chunk;
	// Sample index times 256; the low 8 bits are the fraction towards the next sample.
	uint32 chunkPos;
	// Step per output sample, (freq << 8) / rate: 11025 Hz at 44100 gives 64, a quarter sample.
	uint32 chunkInc;
};

struct Mixer {
	void *_mutex;
	SystemStub *_system;
	MixerChannel _channels[NUM_CHANNELS];

	explicit Mixer(SystemStub *stub);

	void init();
	void free();

	void playChannel(uint8 channel, const MixerChunk *mc, uint16 freq, uint8 volume);
	void stopChannel(uint8 channel);
	void setChannelVolume(uint8 channel, uint8 volume);
	void stopAll();
	void mix(int8 *buf, int len);

	static void mixCallback(void *param, uint8 *buf, int len);

	void saveOrLoad(Serializer &ser);
};

#endif
