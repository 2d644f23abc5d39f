// SPDX-License-Identifier: MIT
// Reads arbitrary bytes as a sound file and encodes what decodes as a sample
// entry. The first four bytes give the loop (start and length, 0xFFFF for
// none), the rest is the file.
//
// Some of the decoders libsndfile uses (MPEG audio) print every fault they
// meet on standard error; the target sends that to /dev/null while it
// decodes, and the sanitizers report on a copy of the real standard error.
#include "wav_io.h"

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct QuietStderr {
	int real;
	int null;
	QuietStderr() : real(dup(2)), null(open("/dev/null", O_WRONLY)) {
		__sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(real)));
	}
	void on() {
		fflush(stderr);
		dup2(null, 2);
	}
	void off() {
		fflush(stderr);
		dup2(real, 2);
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static QuietStderr quiet;
	if (size < 4 || size > 0x40000) {
		return 0;
	}
	const unsigned start = (unsigned)data[0] << 8 | data[1];
	const unsigned len = (unsigned)data[2] << 8 | data[3];
	// An exactly sized copy, so that a read past the end is caught.
	const std::vector<uint8_t> file(data + 4, data + size);
	std::vector<int8_t> pcm;
	std::string err;
	quiet.on();
	const bool read = orvkit::readAudioData(file.data(), file.size(), "fuzz.wav", pcm, err);
	quiet.off();
	if (!read) {
		return 0;
	}
	if (pcm.size() > orvkit::MAX_SAMPLE_COUNT) {
		__builtin_trap();
	}
	std::vector<uint8_t> out;
	if (orvkit::encodeSample(pcm, start == 0xFFFF ? -1 : (long)start, len == 0xFFFF ? -1 : (long)len, out, err) &&
	    (out.size() < 8 || out.size() > 0xFFFF || (out.size() & 1))) {
		__builtin_trap();
	}
	return 0;
}
