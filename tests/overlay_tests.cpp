// SPDX-License-Identifier: MIT
// The machine overlay (F11): its text from the machine's threads and the
// chosen variables, and its drawing over the picture on a frontend's screen,
// never into the game's page, gone again with the second press.
#include "game.h"
#include "memory_screen.h"
#include "overlay.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

namespace {

// A machine with thread 0 at 0x001F, thread 5 paused at 0x0140 and the
// others not running; variable 0x3C is -2 and 0xF7 is 7.
void setMachine(Game &game) {
	Logic &logic = game._logic;
	for (int i = 0; i < VM_NUM_THREADS; ++i) {
		logic._threadPos[0][i] = THREAD_INACTIVE;
		logic._threadPos[1][i] = THREAD_INACTIVE;
		logic._threadPaused[0][i] = 0;
	}
	logic._threadPos[0][0] = 0x1F;
	logic._threadPos[0][5] = 0x140;
	logic._threadPaused[0][5] = 1;
	memset(logic._scriptVars, 0, sizeof(logic._scriptVars));
	logic._scriptVars[0x3C] = -2;
	logic._scriptVars[0xF7] = 7;
}

const uint16 KEY_F11 = KEYCODE_F1 + 10;

// The pixels in which two screens differ: how many, and how many of those
// lie outside the rectangle (x, y, w, h).
void compareScreens(const std::vector<uint8> &a, const std::vector<uint8> &b, int x, int y, int w, int h, int &changed,
                    int &outside) {
	changed = outside = 0;
	for (int py = 0; py < (int)Frontend::SCREEN_H; ++py) {
		for (int px = 0; px < (int)Frontend::SCREEN_W; ++px) {
			const size_t at = ((size_t)py * Frontend::SCREEN_W + px) * 2;
			if (memcmp(&a[at], &b[at], 2) != 0) {
				++changed;
				outside += px < x || px >= x + w || py < y || py >= y + h;
			}
		}
	}
}

} // namespace

TEST(Overlay, ShowsTheLiveThreadsAndTheChosenVariables) {
	MemoryScreen screen;
	Game game(&screen, "/nonexistent", "/nonexistent");
	setMachine(game);
	MachineOverlay o;
	const uint8 vars[] = {0x3C, 0xF7, 0x10, 0xFF};
	o.build(game, vars, 4);
	ASSERT_EQ(3, o.numLines);
	EXPECT_STREQ(" 0:001F   5:0140p", o.text[0]);
	EXPECT_STREQ("v3C=-2 vF7=7 v10=0", o.text[1]);
	EXPECT_STREQ("vFF=0", o.text[2]);

	// Every thread running: four to a line, within the screen's width.
	for (int i = 0; i < VM_NUM_THREADS; ++i) {
		game._logic._threadPos[0][i] = (uint16)(0xFF00 + i);
	}
	o.build(game, vars, 0);
	ASSERT_EQ(VM_NUM_THREADS / MachineOverlay::THREADS_PER_LINE, o.numLines);
	EXPECT_STREQ("60:FF3C  61:FF3D  62:FF3E  63:FF3F ", o.text[o.numLines - 1]);
	int x, y, w, h;
	o.bounds(1, x, y, w, h);
	EXPECT_LE(x + w, (int)Frontend::SCREEN_W);
	EXPECT_LE(y + h, (int)Frontend::SCREEN_H);
}

TEST(Overlay, DrawnOverThePictureNeverIntoThePage) {
	std::vector<uint8> page(Frontend::PAGE_PITCH * Frontend::PAGE_H);
	for (size_t i = 0; i < page.size(); ++i) {
		page[i] = (uint8)(i * 7);
	}
	uint8 palette[16 * 3];
	for (int i = 0; i < 16 * 3; ++i) {
		palette[i] = (uint8)(i + 10);
	}
	MemoryScreen plain, shown;
	Game game(&shown, "/nonexistent", "/nonexistent");
	setMachine(game);
	for (MemoryScreen *s : {&plain, &shown}) {
		s->start();
		s->setPalette(0, 16, palette);
		s->displayRect(0, 0, 320, 200, page.data(), Frontend::PAGE_PITCH);
	}
	const std::vector<uint8> picture = shown.pixels;
	ASSERT_EQ(plain.pixels, picture);

	// Without a game to show the key does nothing, and the game does not get it.
	plain.press(KEY_F11);
	EXPECT_FALSE(plain.overlayShown());
	EXPECT_EQ(0, plain._input.typedChar);
	EXPECT_EQ(picture, plain.pixels);

	shown.setOverlayGame(&game);
	shown.press(KEY_F11);
	EXPECT_TRUE(shown.overlayShown());
	EXPECT_EQ(0, shown._input.typedChar);
	MachineOverlay o;
	o.build(game, nullptr, 0);
	int x, y, w, h;
	o.bounds(1, x, y, w, h);
	int changed, outside;
	compareScreens(picture, shown.pixels, x, y, w, h, changed, outside);
	EXPECT_GT(changed, w * h / 2) << "the box covers the picture where it stands";
	EXPECT_EQ(0, outside) << "and nothing else";
	EXPECT_EQ(0, memcmp(shown.shownPage(), page.data(), page.size())) << "the page the screen shows is the game's";

	// The next page shown gets it over the picture again; a second press
	// takes it away.
	for (size_t i = 0; i < page.size(); ++i) {
		page[i] ^= 0x35;
	}
	plain.displayRect(0, 0, 320, 200, page.data(), Frontend::PAGE_PITCH);
	shown.displayRect(0, 0, 320, 200, page.data(), Frontend::PAGE_PITCH);
	compareScreens(plain.pixels, shown.pixels, x, y, w, h, changed, outside);
	EXPECT_GT(changed, w * h / 2);
	EXPECT_EQ(0, outside);
	shown.press(KEY_F11);
	EXPECT_FALSE(shown.overlayShown());
	EXPECT_EQ(plain.pixels, shown.pixels);
}
