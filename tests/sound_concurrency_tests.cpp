// SPDX-License-Identifier: MIT
// Sound on the real platform: the audio and timer threads run while the main
// thread starts, re-times and stops music and effects. Run under
// ThreadSanitizer, any unlocked access is reported as a race and fails the
// run (the music mark is a relaxed atomic store and load).
#include <gtest/gtest.h>

#include "logic.h"
#include "mixer.h"
#include "resource.h"
#include "sfxplayer.h"
#include "sound_fixtures.h"
#include "sdlstub.h"
#include "systemstub.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

enum { MOD = 1, MOD2 = 2, LOOPED = 3, SHORT = 4, NUM_ENTRIES = 5 };

} // namespace

TEST(SoundConcurrency, MusicAndEffectsWhileTheMainThreadStartsStopsAndRetimes) {
	// No sound card is needed: SDL's dummy drivers still run the audio thread.
	// Set here too, so that the test does not depend on how it is launched.
	setenv("SDL_VIDEODRIVER", "dummy", 0);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	SystemStub *stub = createSystemStub();
	stub->init("sound concurrency");
	Resource res(nullptr, ".");
	Mixer mixer(stub);
	SfxPlayer player(&mixer, &res, stub);
	Logic logic(&mixer, &res, &player, nullptr, stub);
	int16 mark = 0;
	player._markVar = &mark;

	// Two short songs at 2 ms per row: notes on every channel, stops, volume
	// effects and a mark each row, so that songs end (and remove their timer
	// from inside its callback) many times over.
	std::vector<uint8> looped = makeSample(0x40, 0x40, 256, 0x30);
	std::vector<uint8> shortSound = makeSample(0x10, 0, 32, 0xD0);
	Module mod(235, 1, 1), mod2(300, 2, 2);
	for (Module *m : {&mod, &mod2}) {
		m->instrument(0, LOOPED, 40);
		m->instrument(1, SHORT, 50);
		m->order(1, 1);
		for (int p = 0; p < (m == &mod ? 1 : 2); ++p) {
			for (int row = 0; row < 64; ++row) {
				m->cell(p, row, 0, 0xFFFD, (uint16)(row + 1));
				m->cell(p, row, 1, row % 8 == 7 ? 0xFFFE : 0x1AC, 0x1000);
				m->cell(p, row, 2, 0x80 + row, 0x2504);
				m->cell(p, row, 3, 0, 0x1602);
			}
		}
	}
	res._numMemList = NUM_ENTRIES;
	setLoadedEntry(res, MOD, Resource::TYPE_MODULE, mod.bytes);
	setLoadedEntry(res, MOD2, Resource::TYPE_MODULE, mod2.bytes);
	setLoadedEntry(res, LOOPED, Resource::TYPE_SAMPLE, looped);
	setLoadedEntry(res, SHORT, Resource::TYPE_SAMPLE, shortSound);

	mixer.init();
	player.init();

	bool markSeen = false;
	bool audioRan = false;
	const uint32 startMs = stub->getTimeMs();
	for (int i = 0; stub->getTimeMs() - startMs < 1500; ++i) {
		switch (i % 7) {
			case 0:
				logic.snd_playMusic(i % 2 ? MOD : MOD2, 0, 0);
				break;
			case 1:
				logic.snd_playSound(LOOPED, (uint8)(i % 40), 63, (uint8)i);
				break;
			case 2:
				logic.snd_playMusic(0, (uint16)(118 + i % 500), 0); // 1..5 ms rows
				break;
			case 3:
				logic.snd_playSound(SHORT, 20, 0, (uint8)(i + 1)); // a stop
				break;
			case 4:
				logic.snd_playMusic(MOD, 235, 0); // restart while playing
				break;
			case 5:
				if (i % 3 == 0) {
					logic.snd_playMusic(0, 0, 0);
				}
				break;
			case 6:
				if (i % 5 == 0) {
					mixer.stopAll();
				}
				break;
		}
		// The scripts read the mark without a lock, as the game does: a relaxed atomic load.
		markSeen = markSeen || __atomic_load_n(&mark, __ATOMIC_RELAXED) != 0;
		{
			MutexStack lock(stub, mixer._mutex);
			for (const MixerChannel &ch : mixer._channels) {
				audioRan = audioRan || (ch.chunkPos != 0 && ch.active);
			}
		}
		stub->sleep(1);
	}
	logic.snd_playMusic(0, 0, 0);
	player.free();
	mixer.free();
	stub->destroy();
	delete stub;

	EXPECT_TRUE(markSeen) << "the timer thread never played a row";
	EXPECT_TRUE(audioRan) << "the audio thread never mixed";
}

namespace {

// Ends the process with a failure if the test body has not finished within
// its bound: a deadlock must fail the run, not hold it for ever.
struct Watchdog {
	std::mutex m;
	std::condition_variable cv;
	bool done = false;
	std::thread t;
	Watchdog(int seconds, const char *what) {
		t = std::thread([this, seconds, what] {
			std::unique_lock<std::mutex> lock(m);
			if (!cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return done; })) {
				fprintf(stderr, "%s: not finished after %d s, taken as a deadlock\n", what, seconds);
				fflush(stderr);
				_exit(1);
			}
		});
	}
	~Watchdog() {
		{
			std::lock_guard<std::mutex> lock(m);
			done = true;
		}
		cv.notify_all();
		t.join();
	}
};

// The SDL platform whose lock is slow to take on any thread but the main
// one: a row callback then spends 2 ms on its way into the player's lock,
// so that a player shut down at a random moment often finds one there.
struct SlowLockStub : SDLStub {
	const std::thread::id mainThread = std::this_thread::get_id();
	void lockMutex(void *mutex) override {
		if (std::this_thread::get_id() != mainThread) {
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		SDLStub::lockMutex(mutex);
	}
};

} // namespace

TEST(SoundConcurrency, StartStopCyclesAlwaysShutDown) {
	setenv("SDL_VIDEODRIVER", "dummy", 0);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	// A one-pattern song at 1 ms per row (64 ms long) with a note and a mark
	// on every row, so that a row callback is running or due whenever the
	// player is freed, and some songs end on their own first.
	std::vector<uint8> sample = makeSample(0x40, 0x40, 256, 0x30);
	Module mod(118, 1, 1);
	mod.instrument(0, LOOPED, 40);
	for (int row = 0; row < 64; ++row) {
		mod.cell(0, row, row % 4, 0x1AC, 0x1000);
		mod.cell(0, row, (row + 1) % 4, 0xFFFD, (uint16)row);
	}
	// Far beyond the few seconds the cycles take: only a deadlock gets there.
	Watchdog watchdog(240, "SoundConcurrency.StartStopCyclesAlwaysShutDown");
	// Each platform session frees and makes a new player many times (its
	// mutex goes each time, possibly while a row callback waits for it), and
	// ends as the game does: the player, the mixer, then the platform, whose
	// shutdown waits for the timer thread.
	for (int session = 0; session < 3; ++session) {
		SystemStub *stub = new SlowLockStub();
		stub->init("start-stop cycles");
		Resource res(nullptr, ".");
		Mixer mixer(stub);
		res._numMemList = NUM_ENTRIES;
		setLoadedEntry(res, MOD, Resource::TYPE_MODULE, mod.bytes);
		setLoadedEntry(res, LOOPED, Resource::TYPE_SAMPLE, sample);
		mixer.init();
		for (int i = 0; i < 100; ++i) {
			SfxPlayer player(&mixer, &res, stub);
			int16 mark = 0;
			player._markVar = &mark;
			player.init();
			player.loadSfxModule(MOD, 0, 0);
			player.start();
			stub->sleep(i % 10 == 9 ? 70 : i % 3);
			if (i % 4 == 1) {
				player.stop();
				player.start();
			}
			player.free();
		}
		mixer.free();
		stub->destroy();
		delete stub;
	}
}
