// SPDX-License-Identifier: MIT
#include "headlessstub.h"
#include "png_io.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Log handed to loggingTimer as its param. Both vectors grow by one entry per call, so the same
// index in each describes the same call. The timer holds a pointer to this struct, so it has to
// outlive the timer's last call.
struct TimerLog {
	HeadlessStub *stub;
	std::vector<uint32> firedAt;
	std::vector<uint64_t> samplesAtFire;
	// Known only once addTimer() has returned, so the tests store it before the first sleep.
	// loggingTimer reads it when it removes itself.
	void *id;
	int removeAfter; // remove itself from its own callback after this many calls
};

uint32 loggingTimer(uint32 interval, void *param) {
	TimerLog *log = static_cast<TimerLog *>(param);
	log->firedAt.push_back(log->stub->getTimeMs());
	log->samplesAtFire.push_back(log->stub->samplesMixed());
	// The call has already been logged here, so removeAfter = 3 removes the timer during its third
	// call. Zero leaves it running.
	if (log->removeAfter > 0 && (int)log->firedAt.size() == log->removeAfter) {
		log->stub->removeTimer(log->id);
	}
	return interval;
}

// Log handed to countingAudio. Sound is one byte per sample, so the sum of the buffer lengths is
// also the number of samples.
struct AudioLog {
	uint64_t samples;
	int calls;
	int8 value;
};

void countingAudio(void *param, uint8 *stream, int len) {
	AudioLog *log = static_cast<AudioLog *>(param);
	log->samples += len;
	++log->calls;
	// memset() fills with a byte pattern, so the signed sample goes through uint8: -100 becomes
	// 156, the same eight bits.
	memset(stream, (uint8)log->value, len);
}

// Pretends to be the engine: one poll per frame, then a page that depends on
// the input and the time, then the display. Returns the final frame count.
uint32 runFakeGame(HeadlessStub &stub, uint32 maxFrames) {
	// Static, so successive runs share the buffer; the memset() in the loop keeps one run's bytes
	// out of the next one's pages.
	static uint8 page[HeadlessStub::PAGE_BYTES];
	uint8 pal[HeadlessStub::PALETTE_SIZE];
	for (int i = 0; i < HeadlessStub::PALETTE_SIZE; ++i) {
		pal[i] = (uint8)(i % 64);
	}
	stub.init("test");
	stub.setPalette(0, 16, pal);
	// Quit is tested in two places. This test catches a quit raised by the display, as the frame
	// limit does; the one after the poll stops a scripted quit from showing one more page, which
	// would raise the frame count.
	for (uint32 f = 0; f < maxFrames && !stub._input.quit; ++f) {
		stub.pollEvents();
		if (stub._input.quit) {
			break;
		}
		memset(page, 0, sizeof(page));
		// The direction bits choose which byte is set and the action button chooses its value,
		// 0x11 or 0x33, so a change in either input alters the page and with it the hash.
		page[stub._input.directions] = (uint8)(0x11 * (stub._input.action ? 3 : 1));
		page[100] = (uint8)(stub.getTimeMs() & 0xFF);
		page[200] = stub._input.typedChar;
		stub.sleep(20);
		stub.displayRect(0, 0, 320, 200, page, 160);
	}
	stub.destroy();
	// Read after destroy(), so the count has to outlive it. SameScriptGivesSameHash relies on the
	// same for the hash and the last page.
	return stub.frameCount();
}

// The engine's pause wait: clear the key, say so, then poll and sleep 200 ms
// until it comes again. Returns the number of polls (at most 10).
int pauseWait(HeadlessStub &stub) {
	// Must be cleared before the loop, which would otherwise end without a single poll.
	stub._input.pause = false;
	int polls = 0;
	stub.pauseWait(true);
	// The loop looks at pause and the cap, not at quit. A stub that ends the run during the wait
	// therefore has to set pause too, or the count would reach 10.
	while (!stub._input.pause && polls < 10) {
		stub.pollEvents();
		++polls;
		stub.sleep(200);
	}
	stub.pauseWait(false);
	return polls;
}

// Returns an empty vector for a file that can't be opened as well as for an empty one. The PNG
// test uses this to check that no fourth frame was written.
std::vector<uint8> readFile(const std::string &path) {
	std::vector<uint8> data;
	FILE *fp = fopen(path.c_str(), "rb");
	if (!fp) {
		return data;
	}
	uint8 buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) {
		data.insert(data.end(), buf, buf + n);
	}
	fclose(fp);
	return data;
}

uint32 le32(const uint8 *p) {
	// The top byte is widened to unsigned before the shift, because a value of 128 or more moved
	// up 24 bits would not fit a signed int. Bytes 0x44 0xAC 0 0 give 44100.
	return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32)p[3] << 24);
}

} // namespace

TEST(HeadlessStub, ClockStartsAtZeroAndOnlySleepAdvancesIt) {
	HeadlessStub stub;
	stub.init("t");
	EXPECT_EQ(0u, stub.getTimeMs());
	stub.pollEvents();
	EXPECT_EQ(0u, stub.getTimeMs());
	stub.sleep(35);
	stub.sleep(0);
	stub.sleep(5);
	EXPECT_EQ(40u, stub.getTimeMs());
	stub.destroy();
}

TEST(HeadlessStub, SixtyMsTimerFiresTenTimesInSixHundredMs) {
	// Given a 60 ms timer, when 600 ms pass in uneven sleeps, it fires at each
	// due time, and the sound up to that time has been mixed first.
	HeadlessStub stub;
	AudioLog audio = {0, 0, 0};
	stub.init("t");
	stub.startAudio(countingAudio, &audio);
	TimerLog log = {&stub, {}, {}, 0, 0};
	log.id = stub.addTimer(60, loggingTimer, &log);
	ASSERT_NE(nullptr, log.id);
	// The steps add up to 600 and are chosen to miss, hit and jump over due times: 7 ends before
	// the first one, 113 ends exactly on 120 having passed 60, and the sleep from 180 to 380 has
	// to fire at 240, 300 and 360.
	const uint32 steps[] = {7, 113, 1, 59, 200, 20, 200};
	for (uint32 s : steps) {
		stub.sleep(s);
	}
	ASSERT_EQ(600u, stub.getTimeMs());
	ASSERT_EQ(10u, log.firedAt.size());
	for (size_t i = 0; i < log.firedAt.size(); ++i) {
		EXPECT_EQ(60u * (i + 1), log.firedAt[i]) << "call " << i;
		// 44100 samples a second is 44.1 a millisecond, written as 441 / 10 to stay in integers.
		// The first call, at 60 ms, expects 2646 samples.
		EXPECT_EQ(60u * (i + 1) * 441 / 10, log.samplesAtFire[i]) << "call " << i;
	}
	stub.removeTimer(log.id);
	stub.stopAudio();
	stub.destroy();
}

TEST(HeadlessStub, TimerCanRemoveItselfFromItsCallback) {
	HeadlessStub stub;
	stub.init("t");
	TimerLog log = {&stub, {}, {}, 0, 3};
	log.id = stub.addTimer(10, loggingTimer, &log);
	stub.sleep(1000);
	// Without the removal, 1000 ms would bring 100 calls.
	EXPECT_EQ(3u, log.firedAt.size());
	// A stale id must not cancel a new timer that reuses the slot.
	TimerLog other = {&stub, {}, {}, 0, 0};
	other.id = stub.addTimer(10, loggingTimer, &other);
	stub.removeTimer(log.id);
	stub.sleep(50);
	EXPECT_EQ(5u, other.firedAt.size());
	stub.destroy();
}

TEST(HeadlessStub, TimersDueTogetherFireInCreationOrder) {
	HeadlessStub stub;
	stub.init("t");
	std::vector<int> order;
	struct Tag {
		std::vector<int> *order;
		int n;
	} a = {&order, 1}, b = {&order, 2};
	TimerCallback cb = [](uint32 interval, void *p) -> uint32 {
		Tag *t = static_cast<Tag *>(p);
		t->order->push_back(t->n);
		return interval;
	};
	stub.addTimer(30, cb, &b);
	stub.addTimer(10, cb, &a); // due at 10, 20, 30: the 30 ms tie goes to b, created first
	stub.sleep(30);
	// Due time comes first, creation order only breaks ties: tag 1 at 10 and 20 ms, then at 30 ms
	// tag 2 before tag 1.
	EXPECT_EQ((std::vector<int>{1, 1, 2, 1}), order);
	stub.destroy();
}

TEST(HeadlessStub, AudioIsPulledAt44100SamplesPerVirtualSecond) {
	HeadlessStub stub;
	AudioLog audio = {0, 0, 0};
	stub.init("t");
	stub.startAudio(countingAudio, &audio);
	EXPECT_EQ(44100u, stub.getAudioRate());
	// Ten sleeps of 1 ms give 441 samples, not 10 * 44: fractions carry over.
	for (int i = 0; i < 10; ++i) {
		stub.sleep(1);
	}
	EXPECT_EQ(441u, audio.samples);
	// Sleep lengths run from 1 to 37 ms and start over, so chunk boundaries fall at uneven places.
	// The min() trims the last sleep so that the clock stops at exactly 1000.
	for (uint32 ms = 1; stub.getTimeMs() < 1000; ms = ms % 37 + 1) {
		stub.sleep(std::min<uint32>(ms, 1000 - stub.getTimeMs()));
	}
	EXPECT_EQ(44100u, audio.samples);
	stub.sleep(9000);
	EXPECT_EQ(441000u, audio.samples);
	// If no call asks for more than AUDIO_CHUNK samples, there must be at least this many calls.
	// The division rounds down, which keeps it a lower bound.
	EXPECT_LE(audio.samples / HeadlessStub::AUDIO_CHUNK, (uint64_t)audio.calls);
	stub.stopAudio();
	// The clock still runs after stopAudio(), but the callback must not be called again.
	stub.sleep(1000);
	EXPECT_EQ(441000u, audio.samples);
	stub.destroy();
}

// A frame time of 32767 units of 20 ms: the clock and the timers go through
// the whole of it, but one frame adds at most 10 s of sound, mixed and
// written; the next frame's sound is whole again.
TEST(HeadlessStub, OneFrameAddsAtMostTenSecondsOfSound) {
	const testsupport::TempDir tmp("orv-headless");
	ASSERT_TRUE(tmp.ok());
	const std::string wav = tmp.path + "/out.wav";
	HeadlessStub stub;
	stub.setWavPath(wav.c_str());
	AudioLog audio = {0, 0, 0};
	stub.init("t");
	stub.startAudio(countingAudio, &audio);
	TimerLog log = {&stub, {}, {}, 0, 0};
	log.id = stub.addTimer(20, loggingTimer, &log);
	std::vector<uint8> page(HeadlessStub::PAGE_BYTES);
	testsupport::captureStderr();
	// 655340 ms in a single frame, of which 10 s, or 441000 samples, may reach the callback.
	stub.sleep(32767u * 20);
	stub.displayRect(0, 0, 320, 200, page.data(), 160);
	stub.sleep(20000);
	stub.displayRect(0, 0, 320, 200, page.data(), 160);
	stub.sleep(20);
	stub.displayRect(0, 0, 320, 200, page.data(), 160);
	const std::string err = testsupport::capturedStderr();
	EXPECT_EQ(32767u * 20 + 20020, stub.nowMs());
	// Timers are not cut short like the sound: 675360 ms at 20 ms each make 33768 calls.
	EXPECT_EQ((32767u * 20 + 20020) / 20, log.firedAt.size());
	// The 20 s second frame is cut to 441000 samples as well, while the 20 ms third frame gives
	// its full 882.
	EXPECT_EQ(441000u + 441000u + 882u, audio.samples);
	// The exact match also proves that the warning comes once, although the second frame is too
	// long too.
	EXPECT_EQ("WARNING: HeadlessStub: frame 1 lasts more than 10000 ms; the rest of it is left out of the sound!\n",
	          err);
	stub.removeTimer(log.id);
	stub.destroy();
	// A 44-byte header and one byte per sample. The cut applies to the file just as it does to the
	// callback.
	EXPECT_EQ(44u + 441000u + 441000u + 882u, readFile(wav).size());
}

TEST(HeadlessStub, ScriptEventsTakeEffectAfterTheirFrame) {
	HeadlessStub stub;
	std::string err;
	ASSERT_TRUE(stub.setInputScript("# a comment line\n"
	                                "0 down left   # held from the start\n"
	                                "2 press action\n"
	                                "2 char k\n"
	                                "3 up left\n"
	                                "3 slot +2\n"
	                                "3 slot -5\n"
	                                "4 save\n",
	                                &err))
	    << err;
	stub.init("t");
	uint8 page[HeadlessStub::PAGE_BYTES] = {};
	// Input expected at a poll. Row f is polled after f pages have been displayed, so an event
	// marked 2 first shows in row 2.
	struct Expect {
		uint8 directions;
		bool action;
		uint8 typedChar;
		int8 slotDelta;
		bool save;
	};
	const Expect rows[] = {
	    {PlayerInput::DIR_LEFT, false, 0, 0, false}, // poll before the first display
	    {PlayerInput::DIR_LEFT, false, 0, 0, false},
	    {PlayerInput::DIR_LEFT, true, 'k', 0, false},
	    {0, false, 'k', -3, false},
	    {0, false, 'k', -3, true},
	};
	for (size_t f = 0; f < sizeof(rows) / sizeof(rows[0]); ++f) {
		stub.pollEvents();
		EXPECT_EQ(rows[f].directions, stub._input.directions) << "frame " << f;
		EXPECT_EQ(rows[f].action, stub._input.action) << "frame " << f;
		EXPECT_EQ(rows[f].typedChar, stub._input.typedChar) << "frame " << f;
		EXPECT_EQ(rows[f].slotDelta, stub._input.slotDelta) << "frame " << f;
		EXPECT_EQ(rows[f].save, stub._input.saveRequest) << "frame " << f;
		// A second poll in the same frame changes nothing.
		stub.pollEvents();
		EXPECT_EQ(rows[f].directions, stub._input.directions) << "frame " << f;
		stub.displayRect(0, 0, 320, 200, page, 160);
	}
	stub.destroy();
}

TEST(HeadlessStub, EachPollOfThePauseWaitTakesTheNextGroup) {
	HeadlessStub stub;
	std::string err;
	ASSERT_TRUE(stub.setInputScript("1 pause\n5 down right\n9 pause\n12 quit\n", &err)) << err;
	stub.init("t");
	uint8 page[HeadlessStub::PAGE_BYTES] = {};
	stub.pollEvents();
	stub.displayRect(0, 0, 320, 200, page, 160);
	// One page has been displayed by now, so this poll takes the "1 pause" event.
	stub.pollEvents();
	ASSERT_TRUE(stub._input.pause);
	const int polls = pauseWait(stub);
	// First poll: nothing (no sleep yet); second: "5 down right"; third: "9 pause".
	EXPECT_EQ(3, polls);
	// The event marked 5 was taken with just one page displayed: during a pause wait, groups
	// follow the polls and not the frame count.
	EXPECT_EQ(PlayerInput::DIR_RIGHT, stub._input.directions);
	EXPECT_FALSE(stub._input.quit);
	stub._input.pause = false;
	// Back in normal frames, later events wait for their frame again.
	stub.displayRect(0, 0, 320, 200, page, 160);
	// Two pages displayed, so the quit marked 12 must still be waiting.
	stub.pollEvents();
	EXPECT_FALSE(stub._input.quit);
	EXPECT_EQ(2u, stub.frameCount());
	stub.destroy();
}

TEST(HeadlessStub, PauseWaitWithNoEventsLeftEndsTheRun) {
	HeadlessStub stub;
	std::string err;
	ASSERT_TRUE(stub.setInputScript("0 pause\n", &err));
	stub.init("t");
	stub.pollEvents();
	const int polls = pauseWait(stub);
	// The first poll comes before any sleep and takes nothing; the second finds the script used up
	// and ends the run.
	EXPECT_EQ(2, polls);
	EXPECT_TRUE(stub._input.quit);
	stub.destroy();
}

TEST(HeadlessStub, ABadScriptReplacesTheOldOneWithNothing) {
	HeadlessStub stub;
	ASSERT_TRUE(stub.setInputScript("0 quit\n", nullptr));
	ASSERT_EQ(1u, stub.events().size());
	std::string err;
	// The first line is valid, yet it must not be kept: one bad line rejects the whole script. The
	// message counts lines from 1 and starts with the name given as the third argument.
	EXPECT_FALSE(stub.setInputScript("0 quit\n1 jump\n", &err, "keys.txt"));
	EXPECT_EQ("keys.txt:2: unknown action 'jump'", err);
	EXPECT_TRUE(stub.events().empty());
}

TEST(HeadlessStub, SameScriptGivesSameHash) {
	const char *script = "0 down up\n3 press action\n5 char z\n7 up up\n";
	HeadlessStub a, b, c;
	ASSERT_TRUE(a.setInputScript(script, nullptr));
	ASSERT_TRUE(b.setInputScript(script, nullptr));
	// Differs from the other script in one typed character, which runFakeGame writes into byte 200
	// of the page.
	ASSERT_TRUE(c.setInputScript("0 down up\n3 press action\n5 char y\n7 up up\n", nullptr));
	EXPECT_EQ(12u, runFakeGame(a, 12));
	runFakeGame(b, 12);
	runFakeGame(c, 12);
	EXPECT_EQ(a.frameHash(), b.frameHash());
	EXPECT_NE(a.frameHash(), c.frameHash());
	EXPECT_EQ(0, memcmp(a.lastPage(), b.lastPage(), HeadlessStub::PAGE_BYTES));
}

TEST(HeadlessStub, FrameLimitAndQuitEndTheRun) {
	HeadlessStub limited;
	limited.setFrameLimit(5);
	EXPECT_EQ(5u, runFakeGame(limited, 100));
	EXPECT_TRUE(limited._input.quit);
	HeadlessStub quitting;
	ASSERT_TRUE(quitting.setInputScript("7 quit\n", nullptr));
	// The poll after the seventh display takes the quit, and the loop breaks before an eighth
	// page.
	EXPECT_EQ(7u, runFakeGame(quitting, 100));
}

TEST(HeadlessStub, IdleLimitCountsPollsWithoutADisplayBetweenThem) {
	static const uint8 page[HeadlessStub::PAGE_BYTES] = {};
	// Each row: polls in a row after a display; quit is expected once there
	// are more of them than the limit (0 = no limit).
	struct Case {
		uint32 limit;
		int polls;
		bool quit;
	};
	const Case cases[] = {{3, 3, false}, {3, 4, true}, {1, 1, false}, {1, 2, true}, {0, 100000, false}};
	for (const Case &c : cases) {
		HeadlessStub stub;
		stub.setIdleLimit(c.limit);
		stub.init("t");
		// A normal frame loop (one poll per display) never trips it.
		for (int f = 0; f < 10; ++f) {
			stub.pollEvents();
			stub.displayRect(0, 0, 320, 200, page, 160);
		}
		ASSERT_FALSE(stub._input.quit) << c.limit;
		testsupport::captureStderr();
		for (int i = 0; i < c.polls; ++i) {
			stub.pollEvents();
		}
		const std::string err = testsupport::capturedStderr();
		EXPECT_EQ(c.quit, stub._input.quit) << c.limit << " " << c.polls;
		EXPECT_EQ(c.quit, stub.idleLimitHit()) << c.limit << " " << c.polls;
		EXPECT_EQ(c.quit ? "WARNING: HeadlessStub::pollEvents() no page displayed in " + std::to_string(c.limit) +
		                       " polls, quitting!\n"
		                 : "",
		          err);
		stub.destroy();
	}
}

TEST(HeadlessStub, IdleLimitAlsoEndsAPauseWait) {
	// A long script keeps the pause wait fed; the limit still ends it.
	std::string script = "0 pause\n";
	for (int f = 1; f <= 20; ++f) {
		script += std::to_string(f) + " char a\n";
	}
	HeadlessStub stub;
	ASSERT_TRUE(stub.setInputScript(script.c_str(), nullptr));
	stub.setIdleLimit(4);
	stub.init("t");
	stub.pollEvents();
	testsupport::captureStderr();
	const int polls = pauseWait(stub);
	testsupport::capturedStderr();
	// The poll before the wait counts as well: one and four make five, the first number above the
	// limit of 4.
	EXPECT_EQ(4, polls);
	EXPECT_TRUE(stub._input.quit);
	stub.destroy();
}

TEST(HeadlessStub, KeepsLastPageAndPalette) {
	HeadlessStub stub;
	stub.init("t");
	uint8 pal[HeadlessStub::PALETTE_SIZE];
	for (int i = 0; i < HeadlessStub::PALETTE_SIZE; ++i) {
		pal[i] = (uint8)(63 - i);
	}
	stub.setPalette(0, 16, pal);
	std::vector<uint8> page(HeadlessStub::PAGE_BYTES);
	for (size_t i = 0; i < page.size(); ++i) {
		page[i] = (uint8)(i * 7);
	}
	stub.displayRect(0, 0, 320, 200, page.data(), 160);
	EXPECT_EQ(1u, stub.frameCount());
	EXPECT_EQ(0, memcmp(page.data(), stub.lastPage(), page.size()));
	// The palette is handed back with its 6-bit components as they were set; scaling to 8 bits
	// shows up only in the PNG files.
	EXPECT_EQ(0, memcmp(pal, stub.palette(), sizeof(pal)));
	stub.destroy();
}

TEST(HeadlessStub, SetPaletteBeyondSixteenColoursAsserts) {
	HeadlessStub stub;
	uint8 pal[HeadlessStub::PALETTE_SIZE] = {};
	// 1 + 16 is one colour too many. The pattern is matched against the text of the failed
	// assertion, so changing that condition, even just its variable names, breaks this test.
	EXPECT_DEATH(stub.setPalette(1, 16, pal), "s \\+ n <= 16");
}

TEST(HeadlessStub, WritesPngFramesAndWav) {
	const testsupport::TempDir tmp("orv-headless");
	ASSERT_TRUE(tmp.ok());
	const std::string &dir = tmp.path;
	HeadlessStub stub;
	stub.setPngDir(dir.c_str());
	const std::string wav = dir + "/out.wav";
	stub.setWavPath(wav.c_str());
	stub.setFrameLimit(3);
	AudioLog audio = {0, 0, -100};
	stub.init("t");
	stub.startAudio(countingAudio, &audio);
	uint8 pal[HeadlessStub::PALETTE_SIZE] = {};
	pal[3] = 63; // colour 1: red 255
	pal[4] = 34; // green 138
	pal[5] = 4;  // blue 16
	stub.setPalette(0, 16, pal);
	std::vector<uint8> page(HeadlessStub::PAGE_BYTES);
	for (size_t i = 0; i < page.size(); ++i) {
		// Adds the row number, at 160 bytes a row, to a pattern that covers many byte values. Byte
		// 160 becomes 1121 modulo 256, which is 97 or 0x61.
		page[i] = (uint8)(i * 7 + i / 160);
	}
	// Nothing polls here, so the display itself has to raise quit at the frame limit. That gives
	// three frames and 300 ms of sound.
	while (!stub._input.quit) {
		stub.sleep(100);
		stub.displayRect(0, 0, 320, 200, page.data(), 160);
	}
	stub.stopAudio();
	stub.sleep(50); // silence after the sound stops still takes its place
	stub.destroy();
	EXPECT_FALSE(stub.outputFailed());

	for (int f = 1; f <= 3; ++f) {
		char name[64];
		snprintf(name, sizeof(name), "/frame-%06d.png", f);
		orvkit::PngImage img;
		std::string err;
		ASSERT_TRUE(orvkit::readPng(dir + name, img, err)) << name << ": " << err;
		EXPECT_EQ(320, img.width);
		EXPECT_EQ(200, img.height);
		ASSERT_TRUE(img.indexed);
		ASSERT_EQ(320u * 200u, img.pixels.size());
		int bad = 0;
		// Stops after five bad bytes, so that a wholly wrong picture doesn't flood the test
		// output.
		for (size_t i = 0; i < page.size() && bad < 5; ++i) {
			// Each page byte holds two pixels, the left one in the high four bits. Byte 160, 0x61,
			// must give colour 6 at pixel 320 and colour 1 at pixel 321.
			if (img.pixels[2 * i] != page[i] >> 4 || img.pixels[2 * i + 1] != (page[i] & 15)) {
				ADD_FAILURE() << name << ": pixels of page byte " << i << " are " << (int)img.pixels[2 * i] << ", "
				              << (int)img.pixels[2 * i + 1];
				++bad;
			}
		}
		ASSERT_GE(img.paletteRgb.size(), 6u);
		EXPECT_EQ(0xFF, img.paletteRgb[3]) << "colour 1 red";
		// 6-bit components must be spread over the full 8-bit range. Multiplying by 4 would give
		// 252 for 63 and 136 for 34, not the 255 and 138 expected here.
		EXPECT_EQ(0x8A, img.paletteRgb[4]) << "colour 1 green";
		EXPECT_EQ(0x10, img.paletteRgb[5]) << "colour 1 blue";
		unlink((dir + name).c_str());
	}
	char extra[64];
	snprintf(extra, sizeof(extra), "/frame-%06d.png", 4);
	EXPECT_TRUE(readFile(dir + extra).empty());

	const std::vector<uint8> w = readFile(wav);
	// 300 ms of sound and 50 ms of silence: 15435 samples.
	const uint32 samples = 350 * 441 / 10;
	ASSERT_EQ(44u + samples, w.size());
	EXPECT_EQ(0, memcmp(w.data(), "RIFF", 4));
	// The RIFF size leaves out its own field and the tag before it, 8 of the 44 header bytes.
	EXPECT_EQ(36u + samples, le32(&w[4]));
	EXPECT_EQ(0, memcmp(w.data() + 8, "WAVEfmt ", 8));
	EXPECT_EQ(44100u, le32(&w[24]));
	EXPECT_EQ(0, memcmp(w.data() + 36, "data", 4));
	EXPECT_EQ(samples, le32(&w[40]));
	EXPECT_EQ(128 - 100, w[44]); // signed -100 stored unsigned
	// The last sample before stopAudio(): 300 ms are 13230 samples, so the sound has to reach
	// right up to this byte.
	EXPECT_EQ(128 - 100, w[44 + 300 * 441 / 10 - 1]);
	// Unsigned 8-bit samples have their middle, and so their silence, at 128.
	EXPECT_EQ(128, w.back()); // silence once stopped
}

TEST(HeadlessStub, UnwritablePngDirIsReported) {
	HeadlessStub stub;
	stub.setPngDir("/nonexistent-dir-for-headless-test");
	stub.init("t");
	uint8 page[HeadlessStub::PAGE_BYTES] = {};
	testsupport::captureStderr();
	stub.displayRect(0, 0, 320, 200, page, 160);
	stub.displayRect(0, 0, 320, 200, page, 160);
	const std::string out = testsupport::capturedStderr();
	EXPECT_TRUE(stub.outputFailed());
	// Two displays but one message, naming the first frame. The failure is remembered in
	// outputFailed() and doesn't keep later frames from being counted.
	EXPECT_EQ("WARNING: HeadlessStub: unable to create "
	          "'/nonexistent-dir-for-headless-test/frame-000001.png'!\n",
	          out);
	EXPECT_EQ(2u, stub.frameCount());
	stub.destroy();
}
