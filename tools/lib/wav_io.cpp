// SPDX-License-Identifier: MIT
#include "wav_io.h"
#include "lineerror.h"
#include "numbers.h"

#include "intern.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace orvkit {

// Makes 8-bit signed mono samples, either from audio read with libsndfile or from a text
// description of a tone, and packs samples into an entry. readAudioFile and readAudioData differ
// in how they open the sound; both end in readFrames, which mixes the channels down and closes the
// handle. generateTone parses its text into a ToneSpec, settles the number of samples and then
// runs the synthesis. encodeSample takes finished samples, splits them into a part played once and
// a loop, and puts a header with both lengths in front.
static int8_t toSample(double v) {
	// 1.0 becomes 127 and -1.0 becomes -127, so -128 comes only from input beyond -1. An input of
	// 0.5 gives 63.5, which rounds to 64.
	long s = std::lround(v * 127.0);
	if (s > 127) {
		s = 127;
	} else if (s < -128) {
		s = -128;
	}
	return (int8_t)s;
}

namespace {

// The frames of an open sound file, averaged over its channels.
bool readFrames(SNDFILE *f, const SF_INFO &info, const std::string &name, std::vector<int8_t> &pcm, std::string &err) {
	// The counts are tested before a buffer is sized from them. This function takes over f and
	// closes it on each way out, so callers must not.
	if (info.channels <= 0 || info.frames < 0 || (size_t)info.frames > MAX_SAMPLE_COUNT) {
		sf_close(f);
		err = name + ": " + std::to_string((long long)info.frames) + " frames, more than " +
		      std::to_string(MAX_SAMPLE_COUNT) + " fit a sample entry";
		return false;
	}
	std::vector<float> frames((size_t)info.frames * info.channels);
	const sf_count_t got = sf_readf_float(f, frames.data(), info.frames);
	sf_close(f);
	if (got != info.frames) {
		err = name + ": the audio data is cut short";
		return false;
	}
	pcm.resize((size_t)info.frames);
	for (size_t i = 0; i < pcm.size(); ++i) {
		// Averaging keeps the mix in range: a stereo frame of 1.0 and 0.0 gives 0.5, where a plain
		// sum of two loud channels would clip.
		double sum = 0;
		for (int c = 0; c < info.channels; ++c) {
			sum += frames[i * info.channels + c];
		}
		pcm[i] = toSample(sum / info.channels);
	}
	return true;
}

// libsndfile's virtual I/O over a buffer in memory (read only).
struct MemoryFile {
	const uint8_t *data;
	sf_count_t size;
	sf_count_t pos;
};

sf_count_t memoryLength(void *user) {
	return static_cast<MemoryFile *>(user)->size;
}

sf_count_t memorySeek(sf_count_t offset, int whence, void *user) {
	MemoryFile *m = static_cast<MemoryFile *>(user);
	const sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
	// Bounds the offset before it is added, so pos stays in 0..size. The end itself is a valid
	// position, from which memoryRead returns 0.
	if (offset < -base || offset > m->size - base) {
		return -1;
	}
	m->pos = base + offset;
	return m->pos;
}

sf_count_t memoryRead(void *ptr, sf_count_t count, void *user) {
	MemoryFile *m = static_cast<MemoryFile *>(user);
	const sf_count_t n = count < m->size - m->pos ? count : m->size - m->pos;
	if (n <= 0) {
		return 0;
	}
	memcpy(ptr, m->data + m->pos, (size_t)n);
	m->pos += n;
	return n;
}

// Fills the write slot of the callback table; the handle is opened with SFM_READ.
sf_count_t memoryWrite(const void *, sf_count_t, void *) {
	return 0;
}

sf_count_t memoryTell(void *user) {
	return static_cast<MemoryFile *>(user)->pos;
}

} // namespace

bool readAudioFile(const std::string &path, std::vector<int8_t> &pcm, std::string &err) {
	SF_INFO info = {};
	SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
	if (!f) {
		// There is no handle to ask after a failed open; given a null pointer, libsndfile reports
		// why the open failed.
		err = path + ": cannot read as audio: " + sf_strerror(nullptr);
		return false;
	}
	return readFrames(f, info, path, pcm, err);
}

bool readAudioData(const uint8_t *data, size_t size, const std::string &name, std::vector<int8_t> &pcm,
                   std::string &err) {
	SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
	// libsndfile works on m through its address until the handle is closed, which readFrames does
	// before this frame ends.
	MemoryFile m = {data, (sf_count_t)size, 0};
	SF_INFO info = {};
	SNDFILE *f = sf_open_virtual(&io, SFM_READ, &info, &m);
	if (!f) {
		err = name + ": cannot read as audio: " + sf_strerror(nullptr);
		return false;
	}
	return readFrames(f, info, name, pcm, err);
}

namespace {

// The defaults stand for keys that a description leaves out. freqEnd and length use -1 for not
// given, which no accepted value can equal; lengthMs has a usable default, so haveLengthMs records
// whether it was set. duty, noise and sustain are percentages, and amplitude is the peak sample
// value.
struct ToneSpec {
	double rate = 8363, lengthMs = 250, freq = 440, freqEnd = -1, duty = 50, amplitude = 100, noise = 0;
	double attackMs = 0, decayMs = 0, sustain = 100, releaseMs = 0;
	long length = -1, leadIn = 0;
	uint32_t seed = 1;
	std::string wave = "sine";
	bool haveLengthMs = false;
};

// A fixed generator, so that a description gives the same bytes everywhere.
struct Lcg {
	uint32_t state;
	double next() { // -1 .. 1
		// Unsigned arithmetic wraps at 32 bits by definition. Only the upper 16 bits are used: 0
		// gives -1, 32768 gives 0 and 65535 just under 1.
		state = state * 1664525u + 1013904223u;
		return (double)(state >> 16) / 32768.0 - 1.0;
	}
};

} // namespace

namespace {

// Sets one key of a tone description from its value; false with the
// message (for the line's error) when the key or value is bad.
bool setToneKey(ToneSpec &t, const std::string &key, const std::string &value, std::string &msg) {
	if (key == "wave") {
		if (value != "sine" && value != "square" && value != "triangle" && value != "saw" && value != "noise") {
			msg = "unknown wave '" + value + "' (sine, square, triangle, saw, noise)";
			return false;
		}
		t.wave = value;
		return true;
	}
	// Counts are whole numbers; the other keys measure and may have a fraction.
	if (key == "length" || key == "lead_in" || key == "seed") {
		const int64_t hi = key == "seed" ? 4294967295LL : MAX_SAMPLE_COUNT;
		int64_t n;
		if (parseNumber(value, 0, hi, n) != NUMBER_OK) {
			msg = key + " must be a whole number 0.." + std::to_string(hi);
			return false;
		}
		if (key == "length") {
			t.length = (long)n;
		} else if (key == "lead_in") {
			t.leadIn = (long)n;
		} else {
			t.seed = (uint32_t)n;
		}
		return true;
	}
	struct Range {
		const char *key;
		double *field;
		double lo, hi;
	};
	// The synthesis relies on these limits: a rate of at least 1 keeps its divisions away from 0,
	// and a freq_end that cannot be negative leaves -1 free as the mark for not given.
	const Range ranges[] = {
	    {"rate", &t.rate, 1, 100000},
	    {"length_ms", &t.lengthMs, 0, 1e7},
	    {"freq", &t.freq, 0, 1e6},
	    {"freq_end", &t.freqEnd, 0, 1e6},
	    {"duty", &t.duty, 1, 99},
	    {"amplitude", &t.amplitude, 1, 127},
	    {"noise", &t.noise, 0, 100},
	    {"attack_ms", &t.attackMs, 0, 1e7},
	    {"decay_ms", &t.decayMs, 0, 1e7},
	    {"sustain", &t.sustain, 0, 100},
	    {"release_ms", &t.releaseMs, 0, 1e7},
	};
	for (const Range &r : ranges) {
		if (key != r.key) {
			continue;
		}
		double v;
		const NumberStatus st = parseMeasure(value, r.lo, r.hi, v);
		if (st == NUMBER_MALFORMED) {
			msg = "'" + value + "' is not a number";
			return false;
		}
		if (st == NUMBER_OUT_OF_RANGE) {
			std::ostringstream m;
			m << key << " " << value << " out of range " << r.lo << ".." << r.hi;
			msg = m.str();
			return false;
		}
		*r.field = v;
		if (key == "length_ms") {
			t.haveLengthMs = true;
		}
		return true;
	}
	msg = "unknown key '" + key + "'";
	return false;
}

// Reads a tone description, one "key value" a line.
bool parseToneSpec(const std::string &text, const std::string &name, ToneSpec &t, std::string &err) {
	std::istringstream in(text);
	std::string line;
	int lineNo = 0;
	while (std::getline(in, line)) {
		++lineNo;
		const size_t hash = line.find('#');
		if (hash != std::string::npos) {
			line.erase(hash);
		}
		std::istringstream ls(line);
		std::string key, value, extra, msg;
		if (!(ls >> key)) {
			continue;
		}
		// A missing value and a third word get the same message.
		if (!(ls >> value) || (ls >> extra)) {
			msg = "expected 'key value'";
		} else if (setToneKey(t, key, value, msg)) {
			continue;
		}
		err = lineError(name, lineNo, msg);
		return false;
	}
	return true;
}

// The wave's value at phase fraction `frac` (0..1), -1..1.
double waveValue(const ToneSpec &t, double frac, Lcg &lcg) {
	if (t.wave == "sine") {
		return std::sin(2 * M_PI * frac);
	}
	if (t.wave == "square") {
		// duty is the share of the cycle spent high: at 25, frac below 0.25 gives 1 and the rest
		// -1.
		return frac < t.duty / 100.0 ? 1.0 : -1.0;
	}
	if (t.wave == "triangle") {
		// Starts at -1, crosses 0 at a quarter of the cycle and peaks at 1 halfway.
		return 1.0 - 4.0 * std::fabs(frac - 0.5);
	}
	if (t.wave == "saw") {
		return 2.0 * frac - 1.0;
	}
	// Only "noise" is left here, as setToneKey refuses other names. It ignores the phase.
	return lcg.next();
}

// The envelope at `ms` into a tone of `totalMs`: attack, decay to the
// sustain level, and the release at the end.
double envelope(const ToneSpec &t, double ms, double totalMs) {
	double env;
	// ms starts at 0, so an attack or decay of 0 fails its test and is never divided by. With
	// attack 10, decay 20 and sustain 50, 20 ms gives 1 - 0.5 * 10 / 20 = 0.75.
	if (ms < t.attackMs) {
		env = ms / t.attackMs;
	} else if (ms < t.attackMs + t.decayMs) {
		env = 1.0 - (1.0 - t.sustain / 100.0) * (ms - t.attackMs) / t.decayMs;
	} else {
		env = t.sustain / 100.0;
	}
	// Scales the level reached so far, so a long release overlaps the decay or even the attack.
	if (t.releaseMs > 0 && totalMs - ms < t.releaseMs) {
		env *= (totalMs - ms) / t.releaseMs;
	}
	return env;
}

// `count` samples of the tone after its lead-in of silence.
void synthesizeTone(const ToneSpec &t, long count, std::vector<int8_t> &pcm) {
	const double freqEnd = t.freqEnd < 0 ? t.freq : t.freqEnd;
	const double totalMs = count * 1000.0 / t.rate;
	Lcg lcg = {t.seed};
	pcm.assign((size_t)t.leadIn, 0);
	double phase = 0;
	for (long i = 0; i < count; ++i) {
		// The pitch moves in a straight line and reaches freqEnd on the last sample. A single
		// sample has no span to divide by.
		const double f = count > 1 ? t.freq + (freqEnd - t.freq) * i / (count - 1) : t.freq;
		double v = waveValue(t, phase - std::floor(phase), lcg);
		if (t.noise > 0 && t.wave != "noise") {
			const double k = t.noise / 100.0;
			v = v * (1.0 - k) + lcg.next() * k;
		}
		const long s = std::lround(v * envelope(t, i * 1000.0 / t.rate, totalMs) * t.amplitude);
		pcm.push_back((int8_t)(s > 127 ? 127 : (s < -128 ? -128 : s)));
		// Adding up the phase step by step keeps the wave unbroken while f changes; working it out
		// anew from i and f would make it jump.
		phase += f / t.rate;
	}
}

} // namespace

bool generateTone(const std::string &text, const std::string &name, std::vector<int8_t> &pcm, std::string &err) {
	ToneSpec t;
	if (!parseToneSpec(text, name, t, err)) {
		return false;
	}
	if (t.length >= 0 && t.haveLengthMs) {
		err = lineError(name, 0, "give either length or length_ms, not both");
		return false;
	}
	// Rounds to whole samples: the default 250 ms at a rate of 8363 gives 2090.75, so 2091.
	const double n = t.length >= 0 ? (double)t.length : std::floor(t.lengthMs * t.rate / 1000.0 + 0.5);
	if (n + t.leadIn > (double)MAX_SAMPLE_COUNT) {
		err = lineError(name, 0, "the tone holds more than " + std::to_string(MAX_SAMPLE_COUNT) + " samples");
		return false;
	}
	synthesizeTone(t, (long)n, pcm);
	return true;
}

bool encodeSample(const std::vector<int8_t> &pcm, long loopStart, long loopLen, std::vector<uint8_t> &out,
                  std::string &err) {
	std::vector<int8_t> once, loop;
	if (loopStart < 0) {
		once = pcm;
		if (once.size() & 1) {
			once.push_back(0);
		}
	} else {
		const long n = (long)pcm.size();
		if (loopStart > n) {
			err = "loop_start " + std::to_string(loopStart) + " lies past the " + std::to_string(n) + " samples";
			return false;
		}
		if (loopLen < 0) {
			loopLen = n - loopStart;
		}
		// A loopStart equal to n passes the test above, but leaves a loopLen of 0 when the length
		// runs to the end, and is refused here.
		if (loopLen == 0 || loopStart + loopLen > n) {
			err = "loop_len " + std::to_string(loopLen) + " from " + std::to_string(loopStart) + " does not fit the " +
			      std::to_string(n) + " samples";
			return false;
		}
		once.assign(pcm.begin(), pcm.begin() + loopStart);
		loop.assign(pcm.begin() + loopStart, pcm.begin() + loopStart + loopLen);
		// A one-sample delay in front keeps the loop intact.
		if (once.size() & 1) {
			once.insert(once.begin(), 0);
		}
		// Played twice over, an odd loop sounds the same and fills whole words.
		if (loop.size() & 1) {
			// A vector cannot insert a range of its own elements into itself, so the loop is
			// copied first.
			const std::vector<int8_t> copy = loop;
			loop.insert(loop.end(), copy.begin(), copy.end());
		}
	}
	// Tested after padding, because doubling an odd loop can push samples that did fit over the
	// limit.
	if (once.size() + loop.size() > MAX_SAMPLE_COUNT) {
		err = std::to_string(once.size() + loop.size()) + " samples after padding, more than " +
		      std::to_string(MAX_SAMPLE_COUNT) + " fit a sample entry";
		return false;
	}
	// Both lengths count pairs of samples. With loopStart 3 and loopLen 5, the parts grow to 4 and
	// 10 samples, so the header holds 2 and 5.
	out.assign(Mixer::SAMPLE_HEADER_SIZE, 0);
	WRITE_BE_UINT16(&out[0], (uint16_t)(once.size() / 2));
	WRITE_BE_UINT16(&out[2], (uint16_t)(loop.size() / 2));
	out.insert(out.end(), once.begin(), once.end());
	out.insert(out.end(), loop.begin(), loop.end());
	return true;
}

} // namespace orvkit
