// Sound on the real platform: the audio and timer threads run while the main
// thread starts, re-times and stops music and effects. Run under
// ThreadSanitizer with tests/tsan.supp, any unlocked access other than the
// music-mark variable is reported as a race and fails the run.
#include <gtest/gtest.h>

#include "logic.h"
#include "mixer.h"
#include "resource.h"
#include "sfxplayer.h"
#include "sound_fixtures.h"
#include "systemstub.h"

#include <stdlib.h>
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
		// The scripts read the mark without a lock, as the game does.
		markSeen = markSeen || mark != 0;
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
