// SPDX-License-Identifier: MIT
// Runs arbitrary bytecode as the first part's script for up to FRAMES
// displayed frames on the headless platform, with the demo's palettes and
// shapes (and its other entries, for the load instructions) around it.
//
// At start-up the demo is built from its sources, every entry stored plainly,
// and held in memory; each input then replaces the first part's bytecode
// (catalogue entry CODE_ENTRY), stored in a bank of its own.
#include "fuzz_engine.h"

#include "build.h"
#include "file.h"
#include "gamedir.h"
#include "manifest.h"

#include <dirent.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

enum { FRAMES = 200, IDLE_POLLS = 400, FRAME_WORK = 1 << 14, CODE_ENTRY = 21, CODE_BANK = 0xFE, MAX_CODE = 0xFFFF };

struct Demo {
	std::vector<orvkit::CatalogueRecord> records;
	std::vector<std::string> names;
	std::vector<std::vector<uint8_t>> files;

	Demo() {
		std::string err;
		std::vector<orvkit::ManifestEntry> manifest;
		char tmp[] = "/tmp/bytecode_fuzz.XXXXXX";
		std::vector<std::string> notes;
		if (!orvkit::readManifest(ORV_SOURCE_DIR "/demo/manifest.txt", manifest, err) || !mkdtemp(tmp)) {
			fail(err);
		}
		// Packing is slow in an instrumented build, and unpacking has its own
		// target.
		for (orvkit::ManifestEntry &e : manifest) {
			e.packed = false;
		}
		if (!orvkit::buildGame(manifest, tmp, notes, err)) {
			fail(err);
		}
		DIR *d = opendir(tmp);
		while (dirent *de = d ? readdir(d) : 0) {
			const std::string name = de->d_name;
			if (name[0] == '.') {
				continue;
			}
			std::vector<uint8_t> bytes;
			if (!orvkit::readFileBytes(std::string(tmp) + "/" + name, bytes, err)) {
				fail(err);
			}
			unlink((std::string(tmp) + "/" + name).c_str());
			if (name == "memlist.bin") {
				if (!orvkit::decodeCatalogue(bytes, records, err)) {
					fail(err);
				}
			} else {
				names.push_back(name);
				files.push_back(bytes);
			}
		}
		if (d) {
			closedir(d);
		}
		rmdir(tmp);
		if (records.size() <= CODE_ENTRY || records[CODE_ENTRY].type != 4) {
			fail("the demo's first bytecode entry is not where it was");
		}
		names.push_back("memlist.bin");
		files.push_back(std::vector<uint8_t>());
		names.push_back(orvkit::bankFileName(CODE_BANK));
		files.push_back(std::vector<uint8_t>());
	}

	static void fail(const std::string &why) {
		fprintf(stderr, "bytecode_fuzz: cannot build the demo: %s\n", why.c_str());
		abort();
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const bool quiet = fuzzengine::quiet();
	(void)quiet;
	static Demo demo;
	if (size > MAX_CODE) {
		return 0;
	}
	std::vector<orvkit::CatalogueRecord> records = demo.records;
	orvkit::CatalogueRecord &code = records[CODE_ENTRY];
	code.bank = CODE_BANK;
	code.bankOffset = 0;
	code.storedSize = code.unpackedSize = (uint16_t)size;
	const size_t n = demo.files.size();
	demo.files[n - 2] = orvkit::encodeCatalogue(records);
	// An exactly sized copy, so that a read past the end of the code is caught.
	demo.files[n - 1].assign(data, data + size);
	std::vector<MemoryFile> files;
	for (size_t i = 0; i < n; ++i) {
		files.push_back({demo.names[i].c_str(), demo.files[i].data(), (uint32)demo.files[i].size()});
	}
	fuzzengine::runInMemory(files, FRAMES, IDLE_POLLS, FRAME_WORK);
	return 0;
}
