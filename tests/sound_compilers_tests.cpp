// SPDX-License-Identifier: MIT
// The sample and music module compilers of orvkit build.
#include <gtest/gtest.h>

#include "compilers.h"
#include "mixer.h"
#include "module_text.h"
#include "sfxplayer.h"
#include "sound_fixtures.h"
#include "wav_io.h"

#include <sndfile.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace orvkit;

namespace {

std::string readText(const std::string &path) {
	// A file that cannot be opened yields an empty string here, which exampleBlock turns into an
	// empty block, so the callers' check that the text is not empty catches a missing document.
	std::ifstream f(path);
	std::ostringstream s;
	s << f.rdbuf();
	return s.str();
}

// The first fenced block after `heading` in a document.
std::string exampleBlock(const std::string &doc, const std::string &heading) {
	const size_t h = doc.find(heading);
	// Only a fence with nothing after the backticks matches, so a block opened with a language tag
	// would be passed over. The 4 added below skips the three backticks and the line break.
	const size_t open = doc.find("```\n", h);
	const size_t close = doc.find("```", open + 4);
	// A missing heading gives an empty string, which the tests treat as a failure before they
	// compile anything.
	return h == std::string::npos ? "" : doc.substr(open + 4, close - open - 4);
}

// Reads a 16-bit value with the high byte first, the order in which both modules and samples hold
// their words.
uint16 word(const std::vector<uint8_t> &b, size_t at) {
	return (uint16)(b[at] << 8 | b[at + 1]);
}

std::pair<uint16, uint16> cellAt(const std::vector<uint8_t> &m, int pattern, int row, int ch) {
	// Patterns follow a header of 0xC0 bytes. Each has 64 rows of 16 bytes, four channels of two
	// words. Pattern 1, row 8, channel 1 lies at 192 + 1024 + 128 + 4 = 1348.
	const size_t at = 0xC0 + pattern * 1024 + row * 16 + ch * 4;
	return {word(m, at), word(m, at + 2)};
}

// Files go to the build directory and stay there after the run; a later test run overwrites them.
std::string tempPath(const std::string &name) {
	return std::string(ORV_BINARY_DIR) + "/sound_compilers_" + name;
}

// Writes a 16-bit PCM WAV file of `count` frames of interleaved samples.
void writeWav16(const std::string &path, int rate, int channels, const short *frames, sf_count_t count) {
	// The count is in frames, so `frames` must hold count * channels values. A failed ASSERT
	// returns from this helper only: the calling test goes on, and then fails when it reads the
	// file.
	SF_INFO info = {};
	info.samplerate = rate;
	info.channels = channels;
	info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
	SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
	ASSERT_NE(f, nullptr);
	sf_writef_short(f, frames, count);
	sf_close(f);
}

} // namespace

// The source text comes from the documentation itself, so the example there and the numbers below
// have to change together.
TEST(ModuleCompiler, DocumentedExampleCompilesToTheStoredForm) {
	const std::string text = exampleBlock(readText(std::string(ORV_SOURCE_DIR) + "/docs/modules.md"), "## Example");
	ASSERT_FALSE(text.empty());
	std::vector<uint8_t> m;
	std::string err;
	// The list maps sample names to resource numbers: "bass" becomes 5 and "lead" becomes 6 in the
	// instrument slots.
	ASSERT_TRUE(compileModuleText(text, "example.mod", {{"bass", 5}, {"lead", 6}}, m, err)) << err;
	ASSERT_EQ(m.size(), 0xC0u + 2 * 1024);
	// A row lasts tempo * 60 / 7050 ms, rounded down. For 120 ms the smallest tempo is 14100;
	// 14099 already gives 119, which the next check relies on.
	EXPECT_EQ(word(m, 0) * 60 / 7050, 120);       // row_ms 120
	EXPECT_EQ((word(m, 0) - 1) * 60 / 7050, 119); // and the smallest such tempo
	// Instrument slots take four bytes each from offset 2: the resource number, then the volume.
	// An unused slot has resource number 0.
	EXPECT_EQ(word(m, 2), 5);
	EXPECT_EQ(word(m, 4), 48);
	EXPECT_EQ(word(m, 6), 6);
	EXPECT_EQ(word(m, 8), 40);
	EXPECT_EQ(word(m, 10), 0); // slot 3 empty
	// Byte 0x3F holds the number of orders, and the orders follow from 0x40, one byte each. The
	// fifth byte compared lies past the count of 4 and must be 0.
	EXPECT_EQ(m[0x3F], 4);
	EXPECT_EQ(std::vector<uint8_t>(m.begin() + 0x40, m.begin() + 0x45), (std::vector<uint8_t>{0, 1, 0, 1, 0}));
	typedef std::pair<uint16, uint16> C;
	// 0xFFFD in the first word makes the cell a mark, with its value in the second word.
	EXPECT_EQ(cellAt(m, 0, 0, 0), C(0xFFFD, 1));
	// In a note cell the first word is the period. The second packs the instrument into the top
	// four bits, the effect into the next four and its amount into the low byte: 0x1000 is
	// instrument 1 without an effect.
	EXPECT_EQ(cellAt(m, 0, 0, 1), C(856, 0x1000));
	EXPECT_EQ(cellAt(m, 0, 0, 2), C(428, 0x2608));
	EXPECT_EQ(cellAt(m, 0, 0, 3), C(0, 0));
	EXPECT_EQ(cellAt(m, 0, 4, 1), C(0, 0));
	EXPECT_EQ(cellAt(m, 0, 4, 3), C(302, 0x2000)); // F#2, with a comment after it
	// 0x2504 is instrument 2 with effect 5, a volume increase, by 4.
	EXPECT_EQ(cellAt(m, 0, 8, 2), C(285, 0x2504));
	// 0xFFFE in the first word stops the channel's sound.
	EXPECT_EQ(cellAt(m, 0, 12, 1), C(0xFFFE, 0));
	EXPECT_EQ(cellAt(m, 1, 8, 1), C(0, 0x1614));
	EXPECT_EQ(cellAt(m, 1, 32, 3), C(0x1AC, 0x2000));
	EXPECT_EQ(cellAt(m, 1, 63, 3), C(0xFFFE, 0));
	EXPECT_EQ(cellAt(m, 1, 62, 3), C(0, 0));
}

// Feeds the compiler's output to the real player and mixer, so that both sides must agree on the
// layout. Tempo 7050 makes a row last 60 ms, and each sleep(60) on the stub therefore plays one
// row.
TEST(ModuleCompiler, CompiledModulePlaysInTheEngine) {
	std::vector<uint8_t> m;
	std::string err;
	ASSERT_TRUE(compileModuleText("tempo 7050\ninstrument 1 snd 40\norder 0\npattern 0\n"
	                              " 0: C-1 1 | mark 0x77\n 1: off\n",
	                              "t.mod", {{"snd", 2}}, m, err))
	    << err;
	CountingStub stub;
	stub.rate = 256;
	Resource res(nullptr, ".");
	Mixer mixer(&stub);
	SfxPlayer player(&mixer, &res, &stub);
	int16 mark = 0;
	// The player writes marks through this pointer, so the variable has to live for as long as
	// rows can play.
	player._markVar = &mark;
	mixer.init();
	player.init();
	// The mixer plays straight from this vector's bytes, so it must neither go nor be resized
	// while the channel may sound.
	std::vector<uint8> sample = makeSample(8, 0, 16, 0x30);
	std::vector<uint8> mod(m.begin(), m.end());
	res._numMemList = 3;
	setLoadedEntry(res, 1, Resource::TYPE_MODULE, mod);
	setLoadedEntry(res, 2, Resource::TYPE_SAMPLE, sample);
	player.loadSfxModule(1, 0, 0);
	player.start();
	stub.sleep(60);
	EXPECT_TRUE(mixer._channels[0].active);
	// The frequency is 7159092 divided by twice the period; C-1 has period 856, hence 1712. At a
	// stub rate of 256 the increment equals the frequency.
	EXPECT_EQ(mixer._channels[0].chunkInc, 7159092u / 1712);
	EXPECT_EQ(mixer._channels[0].volume, 40);
	EXPECT_EQ(mark, 0x77);
	stub.sleep(60);
	// Row 1 holds `off` for channel 0, which silences it.
	EXPECT_FALSE(mixer._channels[0].active);
	player.free();
	mixer.free();
}

TEST(ModuleCompiler, NoteNames) {
	// Each octave halves the period: C-0 1712, C-1 856, C-2 428. A name is a letter in either
	// case, then '-' or '#', then one octave digit 0..4. Sharps that are no key of their own, E#
	// and B#, give -1 like other bad names.
	const std::pair<const char *, int> rows[] = {
	    {"C-0", 1712}, {"B-0", 906}, {"C-1", 856}, {"C-2", 428}, {"c#2", 404}, {"F#3", 151}, {"A-3", 127}, {"B-4", 56},
	    {"E#2", -1},   {"B#1", -1},  {"H-2", -1},  {"C-5", -1},  {"Cb2", -1},  {"C2", -1},   {"C-22", -1},
	};
	for (const auto &r : rows) {
		EXPECT_EQ(notePeriod(r.first), r.second) << r.first;
	}
}

TEST(ModuleCompiler, HashStartsACommentOnlyAtALineStartOrAfterABlank) {
	const std::string head = "tempo 7050 # the tempo\ninstrument 1 snd 40\n#order 5\norder 0\npattern 0\n";
	typedef std::pair<uint16, uint16> C;
	const struct {
		const char *row;
		C cell0, cell1;
	} rows[] = {
	    {"0: C#2 1 | F#3 1", C(404, 0x1000), C(151, 0x1000)},
	    {"0: C#2 1 # a comment | F#3 1", C(404, 0x1000), C(0, 0)},
	    {"0: A#1 1 v+2\t# after a tab", C(480, 0x1502), C(0, 0)},
	    {"# 0: C#2 1", C(0, 0), C(0, 0)},
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.row);
		std::vector<uint8_t> m;
		std::string err;
		ASSERT_TRUE(compileModuleText(head + r.row + "\n", "t.mod", {{"snd", 2}}, m, err)) << err;
		EXPECT_EQ(m[0x3F], 1);
		EXPECT_EQ(cellAt(m, 0, 0, 0), r.cell0);
		EXPECT_EQ(cellAt(m, 0, 0, 1), r.cell1);
	}
	// A '#' glued to the end of a word is not a comment.
	std::vector<uint8_t> m;
	std::string err;
	// The '#' stays part of the word, so it reaches the instrument parser and is quoted in the
	// error.
	EXPECT_FALSE(compileModuleText(head + "0: C-2 1#x\n", "t.mod", {{"snd", 2}}, m, err));
	EXPECT_EQ(err, "t.mod:6: instrument '1#x' is not 1..15");
}

TEST(ModuleCompiler, MistakesNameTheLineAndTheFault) {
	const std::string head = "tempo 7050\ninstrument 1 snd 40\norder 0\npattern 0\n";
	const std::pair<std::string, std::string> rows[] = {
	    {head + "0: C-2", "t.mod:5: a note needs an instrument"},
	    {head + "0: . v+3", "t.mod:5: an effect needs an instrument"},
	    {head + "0: C-2 2", "t.mod:5: instrument 2 is not defined"},
	    {head + "0: C-2 16", "t.mod:5: instrument '16' is not 1..15"},
	    {head + "0: C-2 1 v*3", "t.mod:5: effect 'v*3' is not v+N or v-N with N 0..255"},
	    {head + "0: C-2 1 v+256", "t.mod:5: effect 'v+256' is not v+N or v-N with N 0..255"},
	    {head + "0: p0x36 1", "t.mod:5: period 'p0x36' is not a number 0x37..0xFFF"},
	    {head + "0: p4096 1", "t.mod:5: period 'p4096' is not a number 0x37..0xFFF"},
	    {head + "0: Q-2 1", "t.mod:5: 'Q-2' is not a note"},
	    {head + "0: mark", "t.mod:5: expected 'mark VALUE'"},
	    {head + "0: mark 0x10000", "t.mod:5: a cell word is 0..0xFFFF"},
	    {head + "0: | | | |", "t.mod:5: more than four cells in a row"},
	    {head + "64: off", "t.mod:5: row number '64' is not 0..63"},
	    {head + "0x40: off", "t.mod:5: row number '0x40' is not 0..63"},
	    {"tempo 1e3", "t.mod:1: expected 'tempo NUMBER'"},
	    {head + "3: off\n3: off", "t.mod:6: row 3 given twice"},
	    {"tempo 7050\n0: off", "t.mod:2: row outside a pattern"},
	    {head + "pattern 0", "t.mod:5: pattern 0 defined twice"},
	    {head + "pattern 63", "t.mod:5: expected 'pattern N' with N 0..62"},
	    {head + "tempo 3", "t.mod:5: the tempo is given twice"},
	    {head + "volume 3", "t.mod:5: unknown statement 'volume'"},
	    {"tempo 7050\ninstrument 1 nosuch 40", "t.mod:2: unknown sample 'nosuch'"},
	    {"tempo 7050\ninstrument 1 snd 256", "t.mod:2: volume '256' is not 0..255"},
	    {"row_ms 558", "t.mod:1: row_ms is 1..557"},
	    {"instrument 1 snd 40\norder 0\npattern 0\n", "t.mod:0: no tempo"},
	    {"tempo 7050\npattern 0\n", "t.mod:0: no order list"},
	    {"tempo 7050\norder 0 1\npattern 0\n", "t.mod:2: pattern 1 is in the order list but not defined"},
	    {"tempo 7050\norder 0\n\norder 0 5\npattern 0\n", "t.mod:4: pattern 5 is in the order list but not defined"},
	    {"tempo 7050\norder 0\n" + std::string("order") +
	         [] {
		         std::string s;
		         for (int i = 0; i < 128; ++i)
			         s += " 0";
		         return s;
	         }(),
	     "t.mod:3: more than 128 orders"},
	};
	for (const auto &r : rows) {
		std::vector<uint8_t> out;
		std::string err;
		EXPECT_FALSE(compileModuleText(r.first, "t.mod", {{"snd", 2}}, out, err)) << r.first;
		// Only the start of the message is compared, so the compiler may add further detail after
		// it.
		EXPECT_EQ(err.compare(0, r.second.size(), r.second), 0) << "got: " << err << "\nwanted: " << r.second;
	}
}

TEST(SampleCompiler, PartsArePaddedToWholeWords) {
	struct Case {
		const char *name;
		std::vector<int8_t> pcm;
		long loopStart, loopLen;
		uint16 onceWords, loopWords;
		std::vector<int8_t> stored;
	};
	// A start of -1 means no loop, and a length of -1 means a loop up to the end. Lengths are
	// stored in words of two samples. Padding in front of an odd once part keeps the loop directly
	// behind it, and an odd loop is doubled because a 0 inside it would be heard on each pass.
	const Case cases[] = {
	    {"even, no loop", {1, 2, 3, 4}, -1, -1, 2, 0, {1, 2, 3, 4}},
	    {"odd, no loop: a 0 at the end", {1, 2, 3}, -1, -1, 2, 0, {1, 2, 3, 0}},
	    {"loop to the end", {1, 2, 3, 4}, 2, -1, 1, 1, {1, 2, 3, 4}},
	    {"odd once part: a 0 in front", {1, 2, 3, 4, 5}, 3, 2, 2, 1, {0, 1, 2, 3, 4, 5}},
	    {"odd loop: stored twice", {1, 2, 3, 4, 5}, 2, 3, 1, 3, {1, 2, 3, 4, 5, 3, 4, 5}},
	    {"samples after the loop are dropped", {1, 2, 3, 4, 5, 6}, 0, 2, 0, 1, {1, 2}},
	    {"empty", {}, -1, -1, 0, 0, {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<uint8_t> out;
		std::string err;
		ASSERT_TRUE(encodeSample(c.pcm, c.loopStart, c.loopLen, out, err)) << err;
		EXPECT_EQ(word(out, 0), c.onceWords);
		EXPECT_EQ(word(out, 2), c.loopWords);
		EXPECT_EQ(word(out, 4), 0);
		// Samples start after an 8-byte header; copying into int8_t makes the bytes signed again
		// for the comparison.
		EXPECT_EQ(std::vector<int8_t>(out.begin() + 8, out.end()), c.stored);
	}
}

TEST(SampleCompiler, LoopsThatDoNotFitAndOverlongSamplesAreRefused) {
	std::vector<uint8_t> out;
	std::string err;
	EXPECT_FALSE(encodeSample({1, 2, 3}, 4, -1, out, err));
	EXPECT_EQ(err, "loop_start 4 lies past the 3 samples");
	// Starting at 1, three samples would end at 4, one past the end.
	EXPECT_FALSE(encodeSample({1, 2, 3}, 1, 3, out, err));
	EXPECT_EQ(err, "loop_len 3 from 1 does not fit the 3 samples");
	EXPECT_FALSE(encodeSample({1, 2, 3}, 3, -1, out, err)); // an empty loop
	EXPECT_TRUE(encodeSample(std::vector<int8_t>(MAX_SAMPLE_COUNT, 1), -1, -1, out, err));
	// 65526 samples and the 8 header bytes.
	EXPECT_EQ(out.size(), 65534u);
	// 65525 samples plus one of padding fit; a loop of 65525 doubles past the limit.
	EXPECT_TRUE(encodeSample(std::vector<int8_t>(MAX_SAMPLE_COUNT - 1, 1), -1, -1, out, err));
	// The loop has an odd length, so it is stored twice: 2 * 65525 = 131050.
	EXPECT_FALSE(encodeSample(std::vector<int8_t>(MAX_SAMPLE_COUNT - 1, 1), 0, -1, out, err));
	EXPECT_EQ(err, "131050 samples after padding, more than 65526 fit a sample entry");
}

TEST(SampleCompiler, AudioFilesAreMixedToSigned8BitMono) {
	// 16-bit stereo: channels are averaged, full scale maps to +-127.
	const std::string path = tempPath("stereo.wav");
	// Five left and right pairs. The third averages to 8192, and 8192 / 32768 * 127 = 31.75 rounds
	// to 32; the last averages to 50 and rounds to 0.
	const short frames[] = {32767, 32767, -32768, -32768, 16384, 0, 0, -16384, 100, 0};
	writeWav16(path, 11025, 2, frames, 5);

	CompileInput in;
	in.entryName = "snd";
	in.sourcePath = path;
	BuildContext ctx;
	std::vector<uint8_t> out;
	std::string err;
	ASSERT_TRUE(compileSample(in, ctx, out, err)) << err;
	EXPECT_EQ(word(out, 0), 3); // 5 samples padded to 6
	EXPECT_EQ(word(out, 2), 0);
	EXPECT_EQ(std::vector<int8_t>(out.begin() + 8, out.end()), (std::vector<int8_t>{127, -127, 32, -32, 0, 0}));

	// Two samples play once and two loop, one word each. The fifth sample lies after the loop and
	// is dropped, leaving 8 + 4 bytes.
	in.options = {{"loop_start", "2"}, {"loop_len", "2"}};
	ASSERT_TRUE(compileSample(in, ctx, out, err)) << err;
	EXPECT_EQ(word(out, 0), 1);
	EXPECT_EQ(word(out, 2), 1);
	EXPECT_EQ(out.size(), 12u);

	// A loop length of 0 switches the loop off even with a start given, so all five samples are
	// kept and padded to three words.
	in.options = {{"loop_start", "0"}, {"loop_len", "0"}}; // no loop
	ASSERT_TRUE(compileSample(in, ctx, out, err)) << err;
	EXPECT_EQ(word(out, 2), 0);
	EXPECT_EQ(word(out, 0), 3);

	const std::pair<std::map<std::string, std::string>, std::string> bad[] = {
	    {{{"loop_len", "2"}}, "loop_len needs loop_start"},
	    {{{"loop_start", "-1"}}, "loop_start=-1 is not a sample count"},
	    {{{"loop_start", "1e3"}}, "loop_start=1e3 is not a sample count"},
	    {{{"loop", "1"}}, "unknown option 'loop' (loop_start, loop_len)"},
	    {{{"loop_start", "9"}}, "loop_start 9 lies past the 5 samples"},
	};
	for (const auto &b : bad) {
		in.options = b.first;
		EXPECT_FALSE(compileSample(in, ctx, out, err));
		EXPECT_EQ(err, path + ": " + b.second);
	}
	// Without this the bad option left by the loop above could be reported in place of the
	// unreadable file.
	in.options.clear();
	in.sourcePath = tempPath("missing.wav");
	EXPECT_FALSE(compileSample(in, ctx, out, err));
	EXPECT_NE(err.find("cannot read as audio"), std::string::npos) << err;
}

TEST(SampleCompiler, ToneDescriptionsGenerateSamples) {
	std::vector<int8_t> pcm;
	std::string err;
	// 1000 Hz at 8000 samples a second: 8 samples a period, half high.
	ASSERT_TRUE(
	    generateTone("rate 8000\nlength 10\nwave square\nfreq 1000\namplitude 100\nlead_in 2\n", "sq.tone", pcm, err))
	    << err;
	// The lead-in comes on top of the length, 2 + 10 samples, and the wave starts its period only
	// after it.
	EXPECT_EQ(pcm, (std::vector<int8_t>{0, 0, 100, 100, 100, 100, -100, -100, -100, -100, 100, 100}));

	ASSERT_TRUE(generateTone("rate 8000\nlength 4\nwave saw\nfreq 2000\namplitude 120\n", "saw.tone", pcm, err));
	// Four samples a period rise from -120 in steps of 240 / 4 = 60; the next sample would start
	// over at -120.
	EXPECT_EQ(pcm, (std::vector<int8_t>{-120, -60, 0, 60}));

	// Attack and release shape the level: up over 4 samples, down over the last 4.
	ASSERT_TRUE(generateTone("rate 1000\nlength 8\nwave square\nfreq 1\namplitude 100\nattack_ms 4\nrelease_ms 4\n",
	                         "env.tone", pcm, err));
	// At 1 Hz the square stays high for 500 samples, so these eight show the envelope alone.
	EXPECT_EQ(pcm, (std::vector<int8_t>{0, 25, 50, 75, 100, 75, 50, 25}));

	// length_ms counts at the rate; noise is the same for the same seed.
	std::vector<int8_t> again, other;
	ASSERT_TRUE(generateTone("wave noise\nrate 10000\nlength_ms 5\nseed 7\n", "n.tone", pcm, err));
	ASSERT_TRUE(generateTone("wave noise\nrate 10000\nlength_ms 5\nseed 7\n", "n.tone", again, err));
	ASSERT_TRUE(generateTone("wave noise\nrate 10000\nlength_ms 5\nseed 8\n", "n.tone", other, err));
	// 5 ms at 10000 samples a second.
	EXPECT_EQ(pcm.size(), 50u);
	EXPECT_EQ(pcm, again);
	EXPECT_NE(pcm, other);

	const std::pair<std::string, std::string> bad[] = {
	    {"wave pulse", "b.tone:1: unknown wave 'pulse' (sine, square, triangle, saw, noise)"},
	    {"rate 8000\nvolume 3", "b.tone:2: unknown key 'volume'"},
	    {"amplitude 128", "b.tone:1: amplitude 128 out of range 1..127"},
	    {"freq", "b.tone:1: expected 'key value'"},
	    {"freq high", "b.tone:1: 'high' is not a number"},
	    {"freq 1e3", "b.tone:1: '1e3' is not a number"},
	    {"rate 8000\nfreq -5", "b.tone:2: '-5' is not a number"},
	    {"length 3200.0", "b.tone:1: length must be a whole number 0..65526"},
	    {"seed 0x100000000", "b.tone:1: seed must be a whole number 0..4294967295"},
	    {"length 10\nlength_ms 3", "b.tone:0: give either length or length_ms, not both"},
	    {"length 2.5", "b.tone:1: length must be a whole number 0..65526"},
	    {"length 65000\nlead_in 600", "b.tone:0: the tone holds more than 65526 samples"},
	};
	for (const auto &b : bad) {
		EXPECT_FALSE(generateTone(b.first, "b.tone", pcm, err)) << b.first;
		EXPECT_EQ(err, b.second);
	}
}

TEST(SampleCompiler, DocumentedToneExamplesCompile) {
	const std::string doc = readText(std::string(ORV_SOURCE_DIR) + "/docs/samples.md");
	for (const char *heading : {"Example, a laser shot", "and a looping instrument tone"}) {
		SCOPED_TRACE(heading);
		const std::string text = exampleBlock(doc, heading);
		ASSERT_FALSE(text.empty());
		const std::string path = tempPath("example.tone");
		// The temporary stream is closed at the end of this statement, so the whole text is on
		// disk before compileSample opens it.
		std::ofstream(path) << text;
		CompileInput in;
		in.sourcePath = path;
		// Of the two examples, the one mentioning "organ" is the looping one. Its loop needs at
		// least 4 + 8000 samples, or compiling fails.
		if (text.find("organ") != std::string::npos) {
			in.options = {{"loop_start", "4"}, {"loop_len", "8000"}};
		}
		BuildContext ctx;
		std::vector<uint8_t> out;
		std::string err;
		ASSERT_TRUE(compileSample(in, ctx, out, err)) << err;
		EXPECT_GT(out.size(), 1000u);
	}
}

TEST(SampleCompiler, AudioFromMemoryReadsAsFromAFile) {
	const std::string path = tempPath("mono.wav");
	const short frames[] = {32767, -32768, 16384, 0, -100, 256};
	writeWav16(path, 8000, 1, frames, 6);
	std::ifstream in(path, std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

	std::vector<int8_t> fromFile, fromMemory;
	std::string err;
	ASSERT_TRUE(readAudioFile(path, fromFile, err)) << err;
	ASSERT_TRUE(readAudioData((const uint8_t *)bytes.data(), bytes.size(), "mem.wav", fromMemory, err)) << err;
	EXPECT_EQ(fromMemory, fromFile);
	// 16384 scales to 63.5 and becomes 64; -100 scales to about -0.4 and becomes 0; 256 scales to
	// 0.99 and becomes 1.
	EXPECT_EQ(fromMemory, (std::vector<int8_t>{127, -127, 64, 0, 0, 1}));
	// The header alone: no frames can be read.
	EXPECT_FALSE(readAudioData((const uint8_t *)bytes.data(), 20, "mem.wav", fromMemory, err));
	// The name passed in stands in for a path in the message; the reason after it is left open.
	EXPECT_EQ(err.find("mem.wav: cannot read as audio: "), 0u) << err;
}
