// SPDX-License-Identifier: MIT
// Sound input for the sample compiler: audio files through libsndfile, tone
// descriptions, and the stored form of a sample entry.
#ifndef ORVKIT_WAV_IO_H
#define ORVKIT_WAV_IO_H

#include "mixer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvkit {

// Largest number of samples a sample entry can hold: the header plus the
// samples must fit an entry of 65535 bytes, in whole 16-bit words.
const size_t MAX_SAMPLE_COUNT = (0xFFFF - Mixer::SAMPLE_HEADER_SIZE) & ~(size_t)1;

// Reads any audio file libsndfile knows, averages its channels and converts
// it to signed 8-bit values (full scale = +-127, rounded, clamped).
bool readAudioFile(const std::string &path, std::vector<int8_t> &pcm, std::string &err);
// The same from the file's bytes in memory; `name` names them in messages.
bool readAudioData(const uint8_t *data, size_t size, const std::string &name, std::vector<int8_t> &pcm,
                   std::string &err);

// Generates the samples a tone description asks for (docs/samples.md).
// `name` is used in messages ("name:LINE: ...").
bool generateTone(const std::string &text, const std::string &name, std::vector<int8_t> &pcm, std::string &err);

// The bytes of a sample entry. loopStart < 0: no loop. loopLen < 0: the loop
// runs to the end. The parts are padded to whole words (docs/samples.md).
bool encodeSample(const std::vector<int8_t> &pcm, long loopStart, long loopLen, std::vector<uint8_t> &out,
                  std::string &err);

} // namespace orvkit

#endif
