// SPDX-License-Identifier: MIT
// Rewind and fast-forward: the ring of states and its difference encoding,
// and, on the demo played headless, that rewinding then playing on repeats
// the frames of the first pass, and that the fast-forward key keeps its cap.
#include "demo_fixture.h"
#include "inputscript.h"
#include "rewind.h"
#include "rewind_ring.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// A state of `size` bytes that differs from seed to seed in a few places,
// as one frame's state differs from the next.
std::vector<uint8> stateFor(uint32 size, int seed) {
	std::vector<uint8> s(size, 0x55);
	for (uint32 i = (uint32)seed * 7 % 13; i < size; i += 97) {
		s[i] = (uint8)(seed * 31 + i);
	}
	if (size > 0) {
		s[size - 1] = (uint8)seed;
	}
	return s;
}

TEST(RewindRing, EncodeAndApplyGiveBackTheState) {
	struct Case {
		const char *what;
		uint32 size;
		std::vector<uint32> changed; // positions flipped in `to`
	} cases[] = {
	    {"identical", 64, {}},
	    {"first byte", 64, {0}},
	    {"last byte of an odd size", 61, {60}},
	    {"a short unchanged stretch inside a run", 64, {10, 13, 20}},
	    {"two runs far apart", 300, {5, 6, 250}},
	    {"changes on both sides of long unchanged stretches", 9000, {255, 256, 1031, 4095, 4096, 8191, 8999}},
	    {"a change closing a long unchanged stretch", 9000, {4095, 8999}},
	    {"every byte", 40, {}},
	    {"empty state", 0, {}},
	};
	for (Case &c : cases) {
		std::vector<uint8> from = stateFor(c.size, 1);
		std::vector<uint8> to = from;
		if (std::string(c.what) == "every byte") {
			for (uint8 &b : to) {
				b ^= 0xA5;
			}
		}
		for (uint32 p : c.changed) {
			to[p] ^= 0xFF;
		}
		std::vector<uint8> diff(RewindRing::maxEncodedSize(c.size));
		const uint32 n = RewindRing::encode(from.data(), to.data(), c.size, diff.data());
		ASSERT_LE(n, diff.size()) << c.what;
		std::vector<uint8> back = to;
		RewindRing::apply(diff.data(), n, back.data(), c.size);
		EXPECT_EQ(back, from) << c.what;
		if (c.changed.empty() && std::string(c.what) != "every byte") {
			EXPECT_EQ(n, 0u) << c.what << ": nothing changed, nothing stored";
		}
	}
	// A stretch of fewer than eight unchanged bytes does not split a run.
	std::vector<uint8> a(64, 0), b(64, 0);
	b[10] = b[13] = b[20] = 1;
	std::vector<uint8> diff(RewindRing::maxEncodedSize(64));
	EXPECT_EQ(RewindRing::encode(a.data(), b.data(), 64, diff.data()), 8u + 11u);
}

TEST(RewindRing, WorstCaseFitsTheBound) {
	// Changed bytes every ninth byte: one run each, the most runs there are.
	const uint32 size = 1000;
	std::vector<uint8> a(size, 0), b(size, 0);
	for (uint32 i = 0; i < size; i += 9) {
		b[i] = 1;
	}
	std::vector<uint8> diff(RewindRing::maxEncodedSize(size));
	EXPECT_LE(RewindRing::encode(a.data(), b.data(), size, diff.data()), RewindRing::maxEncodedSize(size));
}

TEST(RewindRing, StepsBackThroughThePushedStatesNewestFirst) {
	const uint32 size = 1000;
	RewindRing ring(size, 1 << 16, 100);
	EXPECT_EQ(ring.head(), nullptr);
	EXPECT_FALSE(ring.stepBack());
	for (int i = 0; i < 20; ++i) {
		ring.push(stateFor(size, i).data());
	}
	EXPECT_EQ(ring.count(), 20u);
	for (int i = 19; i >= 0; --i) {
		ASSERT_NE(ring.head(), nullptr);
		EXPECT_EQ(memcmp(ring.head(), stateFor(size, i).data(), size), 0) << "state " << i;
		EXPECT_EQ(ring.stepBack(), i > 0) << "state " << i;
	}
	EXPECT_EQ(ring.count(), 1u);
	// Pushing after stepping back goes on from the state shown.
	ring.push(stateFor(size, 50).data());
	ASSERT_TRUE(ring.stepBack());
	EXPECT_EQ(memcmp(ring.head(), stateFor(size, 0).data(), size), 0);
}

TEST(RewindRing, DropsTheOldestWhenFull) {
	const uint32 size = 1000;
	struct Case {
		const char *what;
		uint32 storeBytes;
		uint32 maxStates;
	} cases[] = {
	    {"the store fills", 600, 1000}, // a difference here takes about 100 bytes
	    {"the count is reached", 1 << 20, 8},
	};
	for (const Case &c : cases) {
		RewindRing ring(size, c.storeBytes, c.maxStates);
		for (int i = 0; i < 100; ++i) {
			ring.push(stateFor(size, i).data());
			ASSERT_LE(ring.storedBytes(), c.storeBytes) << c.what;
			ASSERT_LE(ring.count(), c.maxStates) << c.what;
		}
		const uint32 kept = ring.count();
		EXPECT_GE(kept, 3u) << c.what;
		EXPECT_LT(kept, 100u) << c.what;
		// What is kept is the newest states, each whole.
		for (uint32 k = 0; k < kept; ++k) {
			EXPECT_EQ(memcmp(ring.head(), stateFor(size, 99 - (int)k).data(), size), 0) << c.what << " " << k;
			EXPECT_EQ(ring.stepBack(), k + 1 < kept) << c.what;
		}
	}
}

TEST(RewindRing, AStateTooDifferentToKeepStartsTheHistoryAgain) {
	const uint32 size = 256;
	RewindRing ring(size, 64, 100);
	ring.push(std::vector<uint8>(size, 0).data());
	ring.push(std::vector<uint8>(size, 0xFF).data()); // a difference of 264 bytes
	EXPECT_EQ(ring.count(), 1u);
	EXPECT_EQ(ring.head()[0], 0xFF);
	EXPECT_FALSE(ring.stepBack());
}

// The encoding written the plain way, a byte at a time: a run starts at a
// changed byte and ends at the first unchanged byte that begins eight
// unchanged ones (or that only unchanged bytes follow).
std::vector<uint8> plainEncoding(const std::vector<uint8> &from, const std::vector<uint8> &to) {
	std::vector<uint8> out;
	const uint32 size = (uint32)from.size();
	uint32 lastEnd = 0;
	for (uint32 pos = 0; pos < size;) {
		if (from[pos] == to[pos]) {
			++pos;
			continue;
		}
		uint32 end = pos;
		for (;;) {
			while (end < size && from[end] != to[end]) {
				++end;
			}
			uint32 same = end;
			while (same < size && same - end < 8 && from[same] == to[same]) {
				++same;
			}
			if (same == size || same - end >= 8) {
				break;
			}
			end = same;
		}
		const uint32 head[2] = {pos - lastEnd, end - pos};
		out.insert(out.end(), (const uint8 *)head, (const uint8 *)head + 8);
		for (uint32 i = pos; i < end; ++i) {
			out.push_back((uint8)(from[i] ^ to[i]));
		}
		lastEnd = pos = end;
	}
	return out;
}

// Runs a check on each way of scanning this CPU has, the wide one last (as
// the program picks it where it can).
template <class F> void onEachScanPath(F check) {
	for (RewindRing::ScanPath path : {RewindRing::SCAN_PORTABLE, RewindRing::SCAN_WIDE}) {
		if (RewindRing::setScanPath(path)) {
			SCOPED_TRACE(path == RewindRing::SCAN_WIDE ? "wide scan" : "portable scan");
			check();
		}
	}
}

TEST(RewindRing, EncodingSplitsRunsWhereThePlainWayDoes) {
	onEachScanPath([] {
		// Changes in clusters with unchanged stretches of every length around
		// eight, near both ends and across word boundaries, at several sizes.
		uint32 seed = 12345;
		auto next = [&seed]() {
			seed = seed * 1103515245u + 12345u;
			return seed >> 8;
		};
		for (uint32 size : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 300u, 5000u, 20000u}) {
			for (int round = 0; round < 40; ++round) {
				std::vector<uint8> from(size), to;
				for (uint8 &b : from) {
					b = (uint8)next();
				}
				to = from;
				const uint32 clusters = next() % 12;
				for (uint32 c = 0; c < clusters; ++c) {
					uint32 p = next() % size;
					const uint32 len = 1 + next() % 40;
					for (uint32 k = 0; k < len && p < size; ++k) {
						to[p] ^= (uint8)(1 + next() % 255);
						p += 1 + next() % 11; // gaps of 0..10 unchanged bytes
					}
				}
				if (round % 5 == 0) {
					to[size - 1] ^= 0x40;
				}
				const std::vector<uint8> want = plainEncoding(from, to);
				std::vector<uint8> got(RewindRing::maxEncodedSize(size));
				const uint32 n = RewindRing::encode(from.data(), to.data(), size, got.data());
				got.resize(n);
				ASSERT_EQ(got, want) << "size " << size << ", round " << round;
			}
		}
	});
}

TEST(RewindRing, KeepsTheStatesTheStoreHasRoomFor) {
	onEachScanPath([] {
		// The ring against a model that places each difference where the newest
		// ends (or at 0 when it would run past the end) and drops the oldest
		// while any kept one overlaps it. Sizes vary from nothing (two equal
		// states) to a third of the store, with steps back between pushes.
		const uint32 size = 400, store = 2000;
		RewindRing ring(size, store, 64);
		struct Kept {
			uint32 offset, size;
			std::vector<uint8> state;
		};
		std::vector<Kept> model; // oldest first; the head's state last
		uint32 seed = 99;
		auto next = [&seed]() {
			seed = seed * 1103515245u + 12345u;
			return seed >> 8;
		};
		std::vector<uint8> state(size, 0);
		for (int step = 0; step < 3000; ++step) {
			if (next() % 6 == 0 && model.size() > 1) {
				ASSERT_TRUE(ring.stepBack());
				model.pop_back();
				state = model.back().state;
			} else {
				std::vector<uint8> nextState = state;
				const uint32 changes = next() % 4 == 0 ? 0 : next() % 60;
				for (uint32 k = 0; k < changes; ++k) {
					nextState[next() % size] ^= 0x11;
				}
				if (model.empty()) {
					model.push_back({0, 0, nextState});
				} else {
					std::vector<uint8> diff(RewindRing::maxEncodedSize(size));
					const uint32 n = RewindRing::encode(nextState.data(), state.data(), size, diff.data());
					if (model.size() == 64) {
						model.erase(model.begin());
					}
					// The record of the state before the new one is its difference.
					uint32 at = 0;
					if (model.size() > 1) {
						const Kept &newest = model[model.size() - 2];
						at = newest.offset + newest.size;
						if (at + n > store) {
							at = 0;
						}
					}
					for (;;) {
						bool overlap = false;
						for (size_t k = 0; k + 1 < model.size(); ++k) {
							overlap |= model[k].size != 0 && n != 0 && model[k].offset < at + n &&
							           at < model[k].offset + model[k].size;
						}
						if (!overlap) {
							break;
						}
						model.erase(model.begin());
					}
					model.back().offset = at;
					model.back().size = n;
					model.push_back({0, 0, nextState});
				}
				ring.push(nextState.data());
				state = nextState;
			}
			ASSERT_EQ(ring.count(), model.size()) << "step " << step;
			ASSERT_EQ(memcmp(ring.head(), state.data(), size), 0) << "step " << step;
		}
		// Every kept state comes back, newest first.
		for (size_t k = model.size(); k-- > 0;) {
			ASSERT_EQ(memcmp(ring.head(), model[k].state.data(), size), 0) << k;
			EXPECT_EQ(ring.stepBack(), k > 0);
		}
	});
}

TEST(RewindRing, StatesInPiecesComeBackWhole) {
	// A state of three pieces, pushed with changes on both sides of the
	// piece ends (runs stop there) and with its middle vouched for.
	const uint32 size = 300;
	RewindRing ring(size, 1 << 16, 100);
	std::vector<std::vector<uint8>> pushed;
	for (int i = 0; i < 12; ++i) {
		std::vector<uint8> s = stateFor(size, i);
		if (i % 3 == 2) {
			// The middle as the head has it: the caller may leave it out.
			std::copy(pushed.back().begin() + 100, pushed.back().begin() + 200, s.begin() + 100);
		} else {
			for (uint32 p : {95u, 99u, 100u, 104u, 199u, 200u}) {
				s[p] = (uint8)(i * 13 + p);
			}
		}
		const bool vouched = i % 3 == 2;
		const RewindRing::Piece pieces[3] = {
		    {s.data(), 100}, {vouched ? nullptr : s.data() + 100, 100}, {s.data() + 200, 100}};
		ring.push(pieces, 3);
		pushed.push_back(s);
		ASSERT_EQ(memcmp(ring.head(), s.data(), size), 0) << i;
	}
	for (int i = 11; i >= 0; --i) {
		ASSERT_EQ(memcmp(ring.head(), pushed[i].data(), size), 0) << "state " << i;
		EXPECT_EQ(ring.stepBack(), i > 0);
	}
	// A piece left out is not read: bytes there that differ stay the head's.
	std::vector<uint8> s = pushed[0];
	s[150] ^= 0xFF;
	const RewindRing::Piece vouchedMiddle[3] = {{s.data(), 100}, {nullptr, 100}, {s.data() + 200, 100}};
	ring.push(vouchedMiddle, 3);
	EXPECT_EQ(ring.head()[150], pushed[0][150]);
	// More pieces than the room allows for: kept, as a new history.
	RewindRing::Piece many[RewindRing::MAX_PIECES + 1];
	for (uint32 k = 0; k <= RewindRing::MAX_PIECES; ++k) {
		many[k].data = pushed[5].data() + k * 10;
		many[k].size = k < RewindRing::MAX_PIECES ? 10 : size - 10 * RewindRing::MAX_PIECES;
	}
	ring.push(many, RewindRing::MAX_PIECES + 1);
	EXPECT_EQ(ring.count(), 1u);
	EXPECT_EQ(memcmp(ring.head(), pushed[5].data(), size), 0);
}

// The demo, played headless with a rewind hook.
class DemoRewind : public ::testing::Test {
  protected:
	static void SetUpTestSuite() {
		s_dataDir = demo::buildDemo();
	}
	void SetUp() override {
		ASSERT_FALSE(s_dataDir.empty());
	}

	// A run of `frames` displays: each display's picture (page and
	// palette) and, for each frame of the frame loop (one pass of
	// Game::runFrame, which shows a page or, at a part change, none), the
	// displays before it.
	struct Trace {
		std::vector<std::vector<uint8>> pictures; // [d - 1]: display d
		std::vector<uint32> before;               // [r - 1]: before loop frame r
	};

	static Trace play(const std::string &script, uint32 frames, bool rewind) {
		demo::DemoRun run(s_dataDir, script);
		Rewinder rewinder(run.game.get());
		if (rewind) {
			run.game->_frameHook = &rewinder;
		}
		Trace t;
		g_lastFrameTime = 0;
		run.game->start();
		while (!run.stub._input.quit && run.stub.frameCount() < frames) {
			t.before.push_back(run.stub.frameCount());
			run.game->runFrame();
			if (run.stub.frameCount() > t.pictures.size()) {
				std::vector<uint8> v(run.stub.lastPage(), run.stub.lastPage() + HeadlessStub::PAGE_BYTES);
				v.insert(v.end(), run.stub.palette(), run.stub.palette() + HeadlessStub::PALETTE_SIZE);
				t.pictures.push_back(v);
			}
			EXPECT_EQ(run.stub.frameCount(), t.pictures.size()) << "one page at most a loop frame";
		}
		run.game->stop();
		return t;
	}

	static std::string s_dataDir;
};

std::string DemoRewind::s_dataDir;

// One event line per event, as the script format writes it.
std::string scriptOf(const std::vector<InputScript::Event> &events) {
	std::string s;
	for (const InputScript::Event &ev : events) {
		char line[64];
		EXPECT_TRUE(InputScript::format(ev, line, sizeof(line)));
		s += line;
	}
	return s;
}

// The held keys (bit n: InputScript::Key n) once the events of frames up to
// `frame` have come.
uint32 heldAfter(const std::vector<InputScript::Event> &events, uint32 frame) {
	uint32 held = 0;
	for (const InputScript::Event &ev : events) {
		if (ev.frame <= frame && ev.kind == InputScript::EV_DOWN) {
			held |= 1u << ev.arg;
		} else if (ev.frame <= frame && ev.kind == InputScript::EV_UP) {
			held &= ~(1u << ev.arg);
		}
	}
	return held;
}

TEST_F(DemoRewind, RewindingThenPlayingOnRepeatsTheFramesOfTheFirstPass) {
	// The key goes down at display F and up at display R. Counted in loop
	// frames of the first pass: the events of F reach loop frame rF (the
	// first with F displays before it); the next one shows state rF (the
	// state loop frame rF started from), each further one the state
	// before, and play goes on from the one shown when R is reached. From
	// there the second pass repeats the first pass's frames, given the
	// first pass's input again.
	struct Case {
		const char *what;
		const char *input; // of the first pass
		uint32 down, up, frames;
	} cases[] = {
	    {"walking in the cave", "180 press action\n200 down right\n", 260, 290, 400},
	    {"on the title, which waits for a music mark", "", 100, 150, 300},
	    {"back over the change from the title to the cave", "180 press action\n200 down right\n", 230, 300, 420},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Trace a = play(c.input, c.frames, false);
		ASSERT_EQ(a.pictures.size(), c.frames);
		uint32 rF = 1;
		while (a.before[rF - 1] < c.down) {
			++rF;
		}
		// Step k (from 0) is display shownFirst + k and shows state rF - k.
		const uint32 shownFirst = a.before[rF] + 1;
		const uint32 x = rF - (c.up - shownFirst);
		const uint32 g = a.before[x - 1]; // displays before loop frame x
		std::vector<InputScript::Event> first;
		std::string err;
		ASSERT_TRUE(InputScript::parse(c.input, "first", first, &err)) << err;
		std::vector<InputScript::Event> second;
		for (const InputScript::Event &ev : first) {
			if (ev.frame <= c.down) {
				second.push_back(ev);
			}
		}
		second.push_back({c.down, InputScript::EV_DOWN, InputScript::KEY_REWIND});
		second.push_back({c.up, InputScript::EV_UP, InputScript::KEY_REWIND});
		// At the release the keys are held as when loop frame x began; the
		// events loop frame x took (those of display g) and the later ones
		// come again, R - g displays later.
		const uint32 wanted = heldAfter(first, g - 1);
		const uint32 held = heldAfter(second, c.up);
		for (int k = InputScript::KEY_LEFT; k <= InputScript::KEY_ACTION; ++k) {
			if ((wanted ^ held) & (1u << k)) {
				second.push_back({c.up, (wanted & (1u << k)) ? InputScript::EV_DOWN : InputScript::EV_UP, k});
			}
		}
		for (const InputScript::Event &ev : first) {
			if (ev.frame >= g) {
				InputScript::Event again = ev;
				again.frame = ev.frame + c.up - g;
				second.push_back(again);
			}
		}
		const uint32 more = c.up - g;
		const Trace b = play(scriptOf(second), c.frames + more, true);
		ASSERT_EQ(b.pictures.size(), c.frames + more);
		for (uint32 d = 1; d < shownFirst; ++d) {
			ASSERT_EQ(b.pictures[d - 1], a.pictures[d - 1]) << "before the rewind, display " << d;
		}
		// A step shows the page on screen in the state, which is the last
		// one shown before it. A game may draw on that page after showing
		// it (the title draws its prompt so): the picture is then the one
		// the next frame showed.
		for (uint32 d = shownFirst; d <= c.up; ++d) {
			const uint32 shown = a.before[rF - (d - shownFirst) - 1];
			ASSERT_TRUE(b.pictures[d - 1] == a.pictures[shown - 1] || b.pictures[d - 1] == a.pictures[shown])
			    << "rewinding, display " << d << ", frame " << shown;
		}
		for (uint32 j = 1; g + j <= c.frames; ++j) {
			ASSERT_EQ(b.pictures[c.up + j - 1], a.pictures[g + j - 1])
			    << "played on, display " << c.up + j << " = frame " << g + j;
		}
		// The test can tell frames apart: the rewound stretch is not still.
		EXPECT_NE(a.pictures[c.down - 1], a.pictures[g - 1]);
	}
}

TEST_F(DemoRewind, AMinuteOfTheDemoFitsTheRing) {
	demo::DemoRun run(s_dataDir, demo::readFile(std::string(ORV_SOURCE_DIR) + "/tests/demo/playthrough.txt"));
	Rewinder rewinder(run.game.get());
	run.game->_frameHook = &rewinder;
	run.run(1500);
	ASSERT_EQ(run.frames.size(), 1500u);
	// Every state of the run is kept (a few frames show no page): 1500
	// frames of 40 ms, a minute, in a small part of the store.
	const uint32 kept = rewinder.ring().count();
	EXPECT_GE(kept, 1500u);
	EXPECT_LT(rewinder.ring().storedBytes(), (uint32)Rewinder::DEFAULT_STORE_BYTES / 4);
	RecordProperty("snapshot_bytes", (int)Game::snapshotSize());
	RecordProperty("states_kept", (int)kept);
	RecordProperty("stored_bytes", (int)rewinder.ring().storedBytes());
	RecordProperty("ring_memory_bytes", (int)rewinder.ring().memoryBytes());
	// And all of it can be stepped back through.
	RewindRing &ring = rewinder.ring();
	for (uint32 k = 1; k < kept; ++k) {
		ASSERT_TRUE(ring.stepBack()) << k;
	}
	EXPECT_FALSE(ring.stepBack());
}

// Wraps the rewinder: after each state it keeps, compares the ring's newest
// state with a whole snapshot taken the plain way at the same moment. The
// rewinder copies only what may have changed; a write it missed (an entry
// read into the memory block, a state loaded) shows here.
struct CheckedRewinder : FrameHook {
	Game *game;
	Rewinder rewinder;
	std::vector<uint8> whole;
	uint32 checked;
	uint32 mismatches;
	explicit CheckedRewinder(Game *g) : game(g), rewinder(g), whole(Game::snapshotSize()), checked(0), mismatches(0) {}
	bool beforeFrame() override {
		if (rewinder.beforeFrame()) {
			return true;
		}
		if (!rewinder.rewinding() && rewinder.ring().head()) {
			game->saveSnapshot(whole.data());
			++checked;
			if (memcmp(whole.data(), rewinder.ring().head(), whole.size()) != 0) {
				++mismatches;
			}
		}
		return false;
	}
};

TEST_F(DemoRewind, TheNewestStateKeptIsTheWholeStateEveryFrame) {
	// The playthrough reads the entries of every part into the block; the
	// rewinds load states back, the last one from across a part change.
	struct Case {
		const char *what;
		const char *extra;
	} cases[] = {
	    {"the playthrough", ""},
	    {"rewinding within the cave and back to the title", "260 down rewind\n290 up rewind\n"
	                                                        "330 down rewind\n480 up rewind\n"},
	};
	const std::string playthrough = demo::readFile(std::string(ORV_SOURCE_DIR) + "/tests/demo/playthrough.txt");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<InputScript::Event> events;
		std::string err;
		ASSERT_TRUE(InputScript::parse(playthrough + c.extra, "checked", events, &err)) << err;
		std::stable_sort(events.begin(), events.end(),
		                 [](const InputScript::Event &a, const InputScript::Event &b) { return a.frame < b.frame; });
		demo::DemoRun run(s_dataDir, scriptOf(events));
		CheckedRewinder hook(run.game.get());
		run.game->_frameHook = &hook;
		run.run(1500);
		ASSERT_EQ(run.frames.size(), 1500u);
		EXPECT_GT(hook.checked, 1300u);
		EXPECT_EQ(hook.mismatches, 0u);
	}
}

TEST_F(DemoRewind, FastForwardRunsAtFourTimesTheSpeedAndNoFaster) {
	// The virtual clock's time between displays: the title's 40 ms a frame,
	// a quarter of that while the key is held, none in the game's own fast
	// mode, which the key leaves as it is.
	struct Case {
		const char *what;
		const char *input;
		uint64_t msPerFrame;
	} cases[] = {
	    {"normal", "", 40},
	    {"fast-forward held", "0 down fast\n", 10},
	    {"fast-forward let go", "0 down fast\n30 up fast\n", 40},
	    {"the game's fast mode", "0 turbo\n", 0},
	    {"fast mode and fast-forward", "0 turbo\n0 down fast\n", 0},
	};
	for (const Case &c : cases) {
		demo::DemoRun run(s_dataDir, c.input);
		run.run(100);
		ASSERT_EQ(run.frames.size(), 100u) << c.what;
		for (uint32 n = 50; n < 100; ++n) {
			ASSERT_EQ(run.frame(n + 1).timeMs - run.frame(n).timeMs, c.msPerFrame) << c.what << ", frame " << n;
		}
	}
}

} // namespace
