// SPDX-License-Identifier: MIT
#include "headlessstub.h"
#include "inputscript.h"
#include "util.h"

#include "png_writer.h"

#include <algorithm>
#include <mutex>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const uint64_t FNV_OFFSET = 14695981039346656037ULL;
const uint64_t FNV_PRIME = 1099511628211ULL;

uint64_t fnv1a(uint64_t h, const uint8 *p, size_t len) {
	for (size_t i = 0; i < len; ++i) {
		h ^= p[i];
		h *= FNV_PRIME;
	}
	return h;
}

void putLE16(uint8 *p, uint16 v) {
	p[0] = (uint8)v;
	p[1] = (uint8)(v >> 8);
}

void putLE32(uint8 *p, uint32 v) {
	p[0] = (uint8)v;
	p[1] = (uint8)(v >> 8);
	p[2] = (uint8)(v >> 16);
	p[3] = (uint8)(v >> 24);
}

enum { WAV_HEADER_SIZE = 44 };

void makeWavHeader(uint8 *h, uint32 dataBytes) {
	memcpy(h, "RIFF", 4);
	putLE32(h + 4, 36 + dataBytes);
	memcpy(h + 8, "WAVEfmt ", 8);
	putLE32(h + 16, 16);                       // fmt chunk size
	putLE16(h + 20, 1);                        // PCM
	putLE16(h + 22, 1);                        // mono
	putLE32(h + 24, HeadlessStub::AUDIO_RATE); // sample rate
	putLE32(h + 28, HeadlessStub::AUDIO_RATE); // bytes per second
	putLE16(h + 32, 1);                        // block align
	putLE16(h + 34, 8);                        // bits per sample
	memcpy(h + 36, "data", 4);
	putLE32(h + 40, dataBytes);
}

} // namespace

HeadlessStub::HeadlessStub()
    : _frameLimit(0), _progressEvery(0), _idleLimit(0), _timeSeed(0), _pollsSinceDisplay(0), _idleLimitHit(false),
      _nowMs(0), _frameCount(0), _hash(FNV_OFFSET), _inPauseWait(false), _pauseWaitPolls(0), _audioCallback(0),
      _audioParam(0), _samplesDone(0), _samplesMixed(0), _frameSamples(0), _frameSoundCapped(false), _wav(0),
      _wavBytes(0), _outputFailed(false), _printMessages(false) {
	memset(&_input, 0, sizeof(_input));
	memset(_page, 0, sizeof(_page));
	memset(_palette, 0, sizeof(_palette));
	memset(_audioBuf, 0, sizeof(_audioBuf));
}

HeadlessStub::~HeadlessStub() {
	closeWav();
}

bool HeadlessStub::setInputScript(const std::string &text, std::string *errorMessage, const char *name) {
	return _replay.load(text, name, errorMessage);
}

void HeadlessStub::setFrameLimit(uint32 frames) {
	_frameLimit = frames;
}

void HeadlessStub::setIdleLimit(uint32 polls) {
	_idleLimit = polls;
}

void HeadlessStub::setTimeSeed(uint32 seed) {
	_timeSeed = seed;
}

void HeadlessStub::setPngDir(const char *dir) {
	_pngDir = dir ? dir : "";
}

void HeadlessStub::setWavPath(const char *path) {
	_wavPath = path ? path : "";
}

// No screen to show it on: the message is kept and, when asked for, is one
// line of the output instead.
void HeadlessStub::showMessage(const char *text) {
	_messages.push_back(text);
	if (_printMessages) {
		printf("message: %s\n", text);
		fflush(stdout);
	}
}

void HeadlessStub::pauseWait(bool waiting) {
	_inPauseWait = waiting;
	_pauseWaitPolls = 0;
}

void HeadlessStub::setPrintMessages(bool print) {
	_printMessages = print;
}

void HeadlessStub::init(const char *title) {
	memset(&_input, 0, sizeof(_input));
	_pollsSinceDisplay = 0;
	// The frame file name buffer is sized once here, not per frame.
	_pngName.assign(_pngDir.size() + 32, 0);
	if (!_wavPath.empty()) {
		openWav();
	}
}

void HeadlessStub::destroy() {
	closeWav();
	_audioCallback = 0;
	_timers.clear();
}

void HeadlessStub::setPalette(uint8 s, uint8 n, const uint8 *buf) {
	ORV_ASSERT(s + n <= 16);
	memcpy(_palette + s * 3, buf + s * 3, n * 3);
}

void HeadlessStub::displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) {
	// The engine shows whole pages; a smaller rectangle updates its place in the
	// kept page, clipped to the page, in whole bytes (two pixels each).
	const uint32 x0 = x / 2;
	const uint32 x1 = std::min<uint32>((uint32)x + w, PAGE_W) / 2;
	const uint32 y1 = std::min<uint32>((uint32)y + h, PAGE_H);
	if (x0 < x1) {
		for (uint32 row = y; row < y1; ++row) {
			memcpy(_page + row * PAGE_PITCH + x0, buf + row * pitch + x0, x1 - x0);
		}
	}
	++_frameCount;
	_frameSamples = 0;
	_hash = fnv1a(_hash, _page, sizeof(_page));
	_hash = fnv1a(_hash, _palette, sizeof(_palette));
	_pollsSinceDisplay = 0;
	if (!_pngDir.empty() && !_outputFailed) {
		writePng();
	}
	if (_frameLimit != 0 && _frameCount >= _frameLimit) {
		_input.quit = true;
	}
	if (_progressEvery != 0 && _frameCount % _progressEvery == 0) {
		fprintf(stderr, "\rorvkit play: %u frames", (unsigned)_frameCount);
		fflush(stderr);
	}
}

void HeadlessStub::setProgressEvery(uint32 frames) {
	_progressEvery = frames;
}

void HeadlessStub::applyEvent(const Event &ev) {
	applyInputEvent(_input, ev);
}

void HeadlessStub::pollEvents() {
	// The wait's first poll comes right after the frame's own, whose events
	// it already took; each later poll of the wait takes the next group.
	const bool pauseWait = _inPauseWait && _pauseWaitPolls++ > 0;
	if (!_replay.poll(_frameCount, pauseWait, [this](const Event &ev) { applyEvent(ev); })) {
		// Nothing could ever end this wait: end the wait and the run.
		warning("HeadlessStub::pollEvents() input script ended during a pause, quitting");
		_input.pause = true;
		_input.quit = true;
	}
	if (_idleLimit != 0 && !_input.quit && ++_pollsSinceDisplay > _idleLimit) {
		warning("HeadlessStub::pollEvents() no page displayed in %u polls, quitting", (unsigned)_idleLimit);
		_idleLimitHit = true;
		_input.quit = true;
		if (pauseWait) {
			_input.pause = true; // ends the pause wait as well
		}
	}
}

void HeadlessStub::pollQuit() {
	// The frame limit sets quit in displayRect itself; a scripted quit is an
	// input event and waits for the frame loop's poll like any other.
}

void HeadlessStub::sleep(uint32 duration) {
	const uint64_t target = _nowMs + duration;
	while (TimerList::Timer *t = _timers.earliestDue(target)) {
		// Sound up to the timer's moment is mixed before the timer changes it.
		advanceAudioTo(t->dueMs);
		_nowMs = std::max(_nowMs, t->dueMs);
		_timers.fire(t, _nowMs);
	}
	advanceAudioTo(target);
	_nowMs = target;
}

uint32 HeadlessStub::getTimeMs() {
	return (uint32)_nowMs;
}

uint32 HeadlessStub::getTimeSeed() {
	return _timeSeed;
}

void HeadlessStub::startAudio(AudioCallback callback, void *param) {
	_audioCallback = callback;
	_audioParam = param;
}

void HeadlessStub::stopAudio() {
	_audioCallback = 0;
	_audioParam = 0;
}

uint32 HeadlessStub::getAudioRate() {
	return AUDIO_RATE;
}

void HeadlessStub::advanceAudioTo(uint64_t ms) {
	// The total is computed from the time itself, so fractions of a sample
	// never accumulate an error: after t ms exactly t * 44100 / 1000 samples.
	const uint64_t due = ms * AUDIO_RATE / 1000;
	while (_samplesDone < due) {
		if (_frameSamples >= MAX_FRAME_SAMPLES) {
			if (!_frameSoundCapped) {
				warning("HeadlessStub: frame %u lasts more than %d ms; the rest of it is left out of the sound",
				        (unsigned)_frameCount + 1, (int)MAX_FRAME_SOUND_MS);
				_frameSoundCapped = true;
			}
			_samplesDone = due;
			break;
		}
		const uint64_t left = std::min<uint64_t>(due - _samplesDone, MAX_FRAME_SAMPLES - _frameSamples);
		feedAudio(left < AUDIO_CHUNK ? (uint32)left : (uint32)AUDIO_CHUNK);
	}
}

void HeadlessStub::feedAudio(uint32 samples) {
	if (_audioCallback) {
		_audioCallback(_audioParam, _audioBuf, (int)samples);
		_samplesMixed += samples;
	} else {
		memset(_audioBuf, 0, samples);
	}
	_samplesDone += samples;
	_frameSamples += samples;
	if (_wav) {
		// WAV stores 8-bit samples unsigned: the signed sample + 128.
		for (uint32 i = 0; i < samples; ++i) {
			_audioBuf[i] ^= 0x80;
		}
		if (fwrite(_audioBuf, 1, samples, _wav) != samples) {
			warning("HeadlessStub: unable to write '%s'", _wavPath.c_str());
			_outputFailed = true;
			fclose(_wav);
			_wav = 0;
			return;
		}
		_wavBytes += samples;
	}
}

void HeadlessStub::openWav() {
	// Never through a link, never into a FIFO or a device (the open does not
	// wait for a reader): only a regular file is written.
	const int fd =
	    open(_wavPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
	struct stat st;
	_wav = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "wb") : 0;
	if (!_wav && fd >= 0) {
		close(fd);
	}
	if (!_wav) {
		warning("HeadlessStub: unable to create '%s'", _wavPath.c_str());
		_outputFailed = true;
		return;
	}
	uint8 header[WAV_HEADER_SIZE];
	makeWavHeader(header, 0);
	if (fwrite(header, 1, sizeof(header), _wav) != sizeof(header)) {
		warning("HeadlessStub: unable to write '%s'", _wavPath.c_str());
		_outputFailed = true;
		fclose(_wav);
		_wav = 0;
	}
	_wavBytes = 0;
}

void HeadlessStub::closeWav() {
	if (!_wav) {
		return;
	}
	// The sizes are known only now: patch them into the header.
	uint8 header[WAV_HEADER_SIZE];
	makeWavHeader(header, _wavBytes);
	if (fseek(_wav, 0, SEEK_SET) != 0 || fwrite(header, 1, sizeof(header), _wav) != sizeof(header)) {
		warning("HeadlessStub: unable to write '%s'", _wavPath.c_str());
		_outputFailed = true;
	}
	if (fclose(_wav) != 0) {
		warning("HeadlessStub: unable to write '%s'", _wavPath.c_str());
		_outputFailed = true;
	}
	_wav = 0;
}

void HeadlessStub::writePng() {
	if (_pngName.size() < _pngDir.size() + 32) {
		_pngName.assign(_pngDir.size() + 32, 0); // only when the directory was set after init
	}
	char *name = (char *)_pngName.data();
	snprintf(name, _pngName.size(), "%s/frame-%06u.png", _pngDir.c_str(), (unsigned)_frameCount);
	const PngWriteResult r = writePagePngFile(name, _page, _palette);
	if (r == PNG_WRITE_CANNOT_CREATE) {
		warning("HeadlessStub: unable to create '%s'", name);
		_outputFailed = true;
	} else if (r != PNG_WRITE_OK) {
		warning("HeadlessStub: unable to write '%s'", name);
		_outputFailed = true;
	}
}

void *HeadlessStub::addTimer(uint32 delay, TimerCallback callback, void *param) {
	void *id = _timers.add(_nowMs, delay, callback, param);
	if (!id) {
		warning("HeadlessStub::addTimer() no free timer");
	}
	return id;
}

int HeadlessStub::activeTimers() const {
	return _timers.active();
}

void HeadlessStub::removeTimer(void *timerId) {
	_timers.remove(timerId);
}

void *HeadlessStub::createMutex() {
	return new std::mutex;
}

void HeadlessStub::destroyMutex(void *mutex) {
	delete static_cast<std::mutex *>(mutex);
}

void HeadlessStub::lockMutex(void *mutex) {
	static_cast<std::mutex *>(mutex)->lock();
}

void HeadlessStub::unlockMutex(void *mutex) {
	static_cast<std::mutex *>(mutex)->unlock();
}
