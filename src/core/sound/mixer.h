// SPDX-License-Identifier: MIT
// The four-channel sample mixer.
//
// Channel states (one per channel, guarded by _mutex):
//
//	state    | enters through                        | leaves through
//	idle     | init, stopChannel, stopAll, end of a  | playChannel
//	         | non-looping chunk while mixing         |
//	playing  | playChannel (also restarts a playing   | stopChannel, stopAll, last sample
//	         | channel at position 0)                 | of a non-looping chunk
//
// Stopping clears `active` only; the other fields keep their values.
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
	uint16 loopLen;
};

struct MixerChannel {
	uint8 active;
	uint8 volume;
	MixerChunk chunk;
	uint32 chunkPos; // 8.8 fixed point read position; bits 8-23 are the sample index
	uint32 chunkInc; // advance per output sample, same format
};

// The chunk a sample resource describes (header of two big-endian word counts,
// four unused bytes, then the samples; the loop follows the once-played part).
// The counts are doubled in 16 bits as the format defines, then cut so that
// the chunk never reaches past the resSize bytes of the resource.
void makeSampleChunk(MixerChunk *mc, const uint8 *res, uint32 resSize);

struct Mixer {
	enum {
		SAMPLE_HEADER_SIZE = 8,
		// An increment of 256 samples per output sample is far beyond any
		// playback rate the game can ask for; the cap keeps the position well
		// inside its 24 bits whatever the platform's output rate.
		MAX_CHUNK_INC = 256 << 8
	};

	void *_mutex;
	SystemStub *_system;
	MixerChannel _channels[NUM_CHANNELS];
	// Per channel, the volume applied to each interpolated sample value
	// (index value + 128) for the volume in _scaledVolume (-1: none yet).
	// Derived from the channels only, so never saved.
	int16 _scaled[NUM_CHANNELS][256];
	int16 _scaledVolume[NUM_CHANNELS];

	// How runs of samples are mixed: one sample at a time on every CPU, or
	// eight at a time with SSE2 where the build has it, or with SSSE3 where
	// the CPU has it too, or one at a time with 32-bit ARM's two-lane
	// instructions, or eight at a time with ARM's NEON where the CPU has it
	// (the best one is the default). All give the same samples; tests run
	// each.
	enum MixPath { MIX_PORTABLE, MIX_SSE2, MIX_SSSE3, MIX_SIMD32, MIX_NEON };
	MixPath _mixPath;
	static MixPath bestMixPath();
	// False (and no change) for a path this build or CPU lacks.
	bool setMixPath(MixPath path);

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
