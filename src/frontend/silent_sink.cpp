// SPDX-License-Identifier: MIT
#include "silent_sink.h"

SilentSink::SilentSink() : _stub(0), _timer(0), _callback(0), _param(0), _rateHz(0), _startMs(0), _pulled(0), _buf() {}

bool SilentSink::start(SystemStub *stub, AudioCallback callback, void *param, uint32 rateHz) {
	stop();
	_stub = stub;
	_callback = callback;
	_param = param;
	_rateHz = rateHz;
	_startMs = stub->getTimeMs();
	_pulled = 0;
	_timer = stub->addTimer(PERIOD_MS, tick, this);
	return _timer != 0;
}

void SilentSink::stop() {
	if (_timer) {
		_stub->removeTimer(_timer);
		_timer = 0;
	}
}

uint32 SilentSink::tick(uint32 interval, void *param) {
	static_cast<SilentSink *>(param)->pull();
	return PERIOD_MS;
}

// What is due follows from the time since the start, so that rounding never
// adds up: after t ms exactly t * rate / 1000 samples.
void SilentSink::pull() {
	const uint32 elapsed = _stub->getTimeMs() - _startMs;
	const uint64_t due = (uint64_t)elapsed * _rateHz / 1000;
	while (_pulled < due) {
		const uint64_t left = due - _pulled;
		const int n = left < CHUNK_SAMPLES ? (int)left : (int)CHUNK_SAMPLES;
		_callback(_param, _buf, n);
		_pulled += (uint64_t)n;
	}
}
