// SPDX-License-Identifier: MIT
#include "compilers.h"
#include "numbers.h"
#include "wav_io.h"

#include "gamedir.h"

namespace orvkit {

// Makes a stored sample from a .tone text or an audio file. compileSample checks the loop options,
// picks the reader by the path's ending and gives the resulting signed 8-bit samples to
// encodeSample together with the loop.
static bool endsWith(const std::string &s, const std::string &tail) {
	return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool compileSample(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	// -1 means not given, so that loop_start=0 stays a real value.
	long loopStart = -1, loopLen = -1;
	for (const auto &opt : in.options) {
		long v;
		if (opt.first != "loop_start" && opt.first != "loop_len") {
			err = in.sourcePath + ": unknown option '" + opt.first + "' (loop_start, loop_len)";
			return false;
		}
		if (!parseNumberIn(opt.second, 0, 999999999, v)) {
			err = in.sourcePath + ": " + opt.first + "=" + opt.second + " is not a sample count";
			return false;
		}
		(opt.first == "loop_start" ? loopStart : loopLen) = v;
	}
	// loop_len=0 is the stored form's "no loop".
	if (loopLen == 0) {
		// Clears loop_start too: loop_start=100 with loop_len=0 is encoded as if neither had been
		// given.
		loopStart = loopLen = -1;
	} else if (loopLen > 0 && loopStart < 0) {
		err = in.sourcePath + ": loop_len needs loop_start";
		return false;
	}
	std::vector<int8_t> pcm;
	const bool tone = endsWith(in.sourcePath, ".tone");
	std::vector<uint8_t> bytes;
	// The ending also sets the size limit. It is matched in exact case, so x.TONE is read as
	// audio.
	if (!readRegularFile(in.sourcePath, tone ? MAX_TEXT_SOURCE_BYTES : MAX_AUDIO_SOURCE_BYTES, bytes, err)) {
		err = in.sourcePath + (tone ? ": " : ": cannot read as audio: ") + err;
		return false;
	}
	if (tone) {
		if (!generateTone(std::string(bytes.begin(), bytes.end()), in.sourcePath, pcm, err)) {
			return false;
		}
	} else if (!readAudioData(bytes.data(), bytes.size(), in.sourcePath, pcm, err)) {
		return false;
	}
	if (!encodeSample(pcm, loopStart, loopLen, out, err)) {
		err = in.sourcePath + ": " + err;
		return false;
	}
	return true;
}

} // namespace orvkit
