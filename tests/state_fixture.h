// SPDX-License-Identifier: MIT
// A small game for the save-state tests and the state fuzzer: a catalogue
// whose part 16000 scrolls a picture, plays a looping sound and music, and
// the file helpers around state files.
#ifndef ORV_TESTS_STATE_FIXTURE_H
#define ORV_TESTS_STATE_FIXTURE_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "game.h"
#include "gamedir.h"
#include "headlessstub.h"
#include "serializer.h"
#include "statecheck.h"
#include "statelayout.h"
#include "test_support.h"

namespace statefixture {

typedef std::vector<uint8> Bytes;

inline std::string makeTempDir() {
	return testsupport::makeTempDir("orv-slots");
}

inline bool fileExists(const std::string &path) {
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

inline Bytes readRaw(const std::string &path) {
	Bytes out;
	std::string err;
	orvkit::readFileBytes(path, out, err);
	return out;
}

inline bool writeRaw(const std::string &path, const Bytes &data) {
	std::string err;
	return orvkit::writeFileBytes(path, data, err);
}

inline Bytes gunzipFile(const std::string &path) {
	Bytes out;
	gzFile gz = gzopen(path.c_str(), "rb");
	if (!gz) {
		return out;
	}
	uint8 buf[4096];
	int n;
	while ((n = gzread(gz, buf, sizeof(buf))) > 0) {
		out.insert(out.end(), buf, buf + n);
	}
	gzclose(gz);
	return out;
}

inline bool gzipFile(const std::string &path, const Bytes &data) {
	// The fastest level: the state fuzzer writes one file per input.
	gzFile gz = gzopen(path.c_str(), "wb1");
	if (!gz) {
		return false;
	}
	bool ok = data.empty() || gzwrite(gz, data.data(), (unsigned)data.size()) == (int)data.size();
	return gzclose(gz) == Z_OK && ok;
}

// A version-2 state image read into shadow copies, so that tests read and
// change its fields by name; bytes() writes it back through the same entry
// lists.
struct ShadowImage {
	Bytes header;
	Bytes pages;
	StateShadow sh;

	explicit ShadowImage(const Bytes &img) : header(img.begin(), img.begin() + STATE_HEADER_SIZE), pages(4 * 32000) {
		for (int i = 0; i < 4; ++i) {
			sh.video._pages[i] = &pages[32000 * i];
		}
		readStateShadow(img.data(), (uint32)img.size(), sh);
	}
	Bytes bytes() {
		Bytes out(header);
		out.resize(STATE_SIZE_V2);
		Serializer ser(&out[STATE_HEADER_SIZE], (uint32)(out.size() - STATE_HEADER_SIZE), Serializer::SM_SAVE, 0,
		               sh.version);
		saveOrLoadShadow(ser, sh);
		return out;
	}
};

// Bytecode of the test part, thread 0: show a picture, start a looping sound
// and the music, then each frame scroll the picture by a counter into page 1
// and display it. Every frame thus depends on script variables, page
// contents and the thread position.
static const uint8 kBytecode[] = {
    0x19, 0x00, 0x07,                   // 0000 updateMemList 7: picture into page 0
    0x19, 0x00, 0x05,                   // 0003 updateMemList 5: the sample
    0x19, 0x00, 0x06,                   // 0006 updateMemList 6: the module
    0x0B, 0x00, 0x00,                   // 0009 changePalette 0
    0x18, 0x00, 0x05, 0x0A, 0x30, 0x00, // 000C playSound 5, freq 10, vol 0x30, channel 0
    0x1A, 0x00, 0x06, 0x00, 0x00, 0x00, // 0012 playMusic 6, delay 0, order 0
    0x00, 0x10, 0x00, 0x00,             // 0018 movConst v10, 0
    // loop, 001C
    0x0E, 0x01, 0x00,       // 001C fillPage 1, colour 0
    0x0F, 0x80, 0x01,       // 001F copyPage scrolled 0 -> 1 by v[0xF9]
    0x03, 0x10, 0x00, 0x03, // 0022 addConst v10, 3
    0x14, 0x10, 0x00, 0x7F, // 0026 and v10, 0x7F
    0x01, 0xF9, 0x10,       // 002A mov v[0xF9], v10
    0x10, 0x01,             // 002D updateDisplay 1
    0x06,                   // 002F break
    0x07, 0x00, 0x1C,       // 0030 jmp 001C
};

inline Bytes sampleData() {
	// 100 words played once, then a loop of 50 words, so it never ends.
	Bytes s(8 + 300);
	WRITE_BE_UINT16(&s[0], 100);
	WRITE_BE_UINT16(&s[2], 50);
	for (size_t i = 8; i < s.size(); ++i) {
		s[i] = (uint8)(i * 7);
	}
	return s;
}

inline Bytes moduleData(uint16 tempo, uint16 instrument = 0) {
	// Two orders of one silent pattern; the first instrument slot names the
	// given resource (0: no instrument).
	Bytes m(0xC0 + 1024, 0);
	WRITE_BE_UINT16(&m[0], tempo);
	if (instrument != 0) {
		WRITE_BE_UINT16(&m[2], instrument);
		WRITE_BE_UINT16(&m[4], 0x20);
	}
	m[0x3F] = 2;
	return m;
}

inline Bytes pictureData() {
	Bytes p(32000);
	for (size_t i = 0; i < p.size(); ++i) {
		p[i] = (uint8)((i * 37) ^ (i >> 5));
	}
	return p;
}

inline Bytes paletteData() {
	Bytes p(1024);
	for (size_t i = 0; i < p.size(); ++i) {
		p[i] = (uint8)(i * 3);
	}
	return p;
}

// Catalogue: entries 0..numEntries-1; the part 16000 entries 20, 21, 22;
// the sample 5, the module 6 (with the given instrument), the picture 7; the
// rest small data entries.
inline bool writeGame(const std::string &dir, int numEntries = 30, uint16 tempo = 7050, uint16 instrument = 0) {
	std::vector<orvkit::CatalogueEntry> entries(numEntries);
	for (int i = 0; i < numEntries; ++i) {
		entries[i].type = 6;
		entries[i].data.assign(16, (uint8)i);
	}
	entries[5].type = 0;
	entries[5].data = sampleData();
	entries[6].type = 1;
	entries[6].data = moduleData(tempo, instrument);
	entries[7].type = 2;
	entries[7].data = pictureData();
	// Priorities make the part's entries load palette, bytecode, shapes.
	entries[20].type = 3;
	entries[20].priority = 3;
	entries[20].data = paletteData();
	entries[21].type = 4;
	entries[21].priority = 2;
	entries[21].data.assign(kBytecode, kBytecode + sizeof(kBytecode));
	entries[22].type = 5;
	entries[22].priority = 1;
	entries[22].data.assign(64, 0);
	std::string err;
	return orvkit::writeGameDirectory(dir, entries, err);
}

// The directories of a run, kept ahead of the game, which holds pointers to them.
struct RunPaths {
	std::string dataDir, saveDir;
};

// A running game on the headless platform, driven frame by frame.
struct Running : RunPaths {
	HeadlessStub stub;
	Game game;

	Running(const std::string &data, const std::string &save)
	    : RunPaths{data, save}, game(&stub, dataDir.c_str(), saveDir.c_str()) {
		game.start();
	}
	~Running() {
		game.stop();
	}
	void frames(int n) {
		for (int i = 0; i < n; ++i) {
			game.runFrame();
		}
	}
};

} // namespace statefixture

#endif
