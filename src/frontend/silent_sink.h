// SPDX-License-Identifier: MIT
// Sound output for a machine without a sound device: the engine's audio
// callback is called on a platform timer, at the rate a device would pull
// samples, and the samples are dropped. Sound effects and music then start
// and end at the times they would with a device, and a game that waits on
// them plays the same.
#ifndef ORV_SILENT_SINK_H
#define ORV_SILENT_SINK_H

#include "systemstub.h"

class SilentSink {
  public:
	enum {
		CHUNK_SAMPLES = 2048, // the most pulled at once, as a device's buffer
		PERIOD_MS = 20        // how often the timer pulls what is due
	};

	SilentSink();

	// Starts pulling samples at `rateHz` through `stub`'s timers; false when
	// the platform gives no timer.
	bool start(SystemStub *stub, AudioCallback callback, void *param, uint32 rateHz);
	// Stops; no callback runs once it has returned.
	void stop();
	bool running() const {
		return _timer != 0;
	}
	// Samples pulled since the start.
	uint64_t samplesPulled() const {
		return _pulled;
	}

  private:
	static uint32 tick(uint32 interval, void *param);
	void pull();

	SystemStub *_stub;
	void *_timer;
	AudioCallback _callback;
	void *_param;
	uint32 _rateHz;
	uint32 _startMs;
	uint64_t _pulled;
	uint8 _buf[CHUNK_SAMPLES];
};

#endif
