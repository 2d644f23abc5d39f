// SPDX-License-Identifier: MIT
// Writing and reading game directories: the catalogue memlist.bin and the
// bank files that hold every entry, plainly or packed.
#ifndef ORVKIT_GAMEDIR_H
#define ORVKIT_GAMEDIR_H

#include "memlist.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvkit {

struct CatalogueEntry {
	uint8_t type = 0; // resource type (0 sample, 1 module, 2 bitmap, 3 palette, 4 bytecode, 5 shapes, 6 ...)
	uint8_t priority = 0;
	uint8_t bank = 1;          // 0: an entry that cannot be loaded (stored nowhere)
	bool packed = false;       // store packed if the data packs (else plainly)
	std::vector<uint8_t> data; // unpacked bytes
};

// One catalogue record of memlist.bin (its layout is in memlist.h).
struct CatalogueRecord {
	uint8_t state = 0;
	uint8_t type = 0;
	uint8_t priority = 0;
	uint8_t bank = 0;
	uint32_t bankOffset = 0;
	uint16_t storedSize = 0;
	uint16_t unpackedSize = 0;

	bool isPacked() const {
		return storedSize != unpackedSize;
	}
};

enum { CATALOGUE_MAX_ENTRIES = MEMLIST_MAX_ENTRIES };

// What the writer did with one entry, for reports.
struct WrittenEntry {
	CatalogueRecord record;
	bool packRequested = false;
	std::string packNote; // why a requested packing fell back to plain storage
};

// Writes memlist.bin (entry i of the vector = resource number i, then the end
// record) and the bank files into dir (created if missing). Entries asking for
// packed storage whose data does not pack in place are stored plainly.
bool writeGameDirectory(const std::string &dir, const std::vector<CatalogueEntry> &entries, std::string &err);
bool writeGameDirectory(const std::string &dir, const std::vector<CatalogueEntry> &entries,
                        std::vector<WrittenEntry> &written, std::string &err);

// Encodes and decodes the catalogue records (the end record is written by
// encodeCatalogue and ends decodeCatalogue; it is not part of the vector).
std::vector<uint8_t> encodeCatalogue(const std::vector<CatalogueRecord> &records);
bool decodeCatalogue(const std::vector<uint8_t> &bytes, std::vector<CatalogueRecord> &records, std::string &err);

// The bank file name of a bank number: "bank" and two lower-case hex digits.
std::string bankFileName(uint8_t bank);

// Reads a whole file; on failure returns false with a message in err.
bool readFileBytes(const std::string &path, std::vector<uint8_t> &out, std::string &err);
// The same for a file of at most maxBytes. Only a regular file is read: it
// is opened without waiting (a FIFO fails at once instead of holding the
// program) and checked for its kind and size before any byte is read, so a
// device such as /dev/zero is refused rather than read until memory runs out.
bool readRegularFile(const std::string &path, uint64_t maxBytes, std::vector<uint8_t> &out, std::string &err);
bool writeFileBytes(const std::string &path, const std::vector<uint8_t> &data, std::string &err);

// Reads the catalogue of a game directory (memlist.bin, or MEMLIST.BIN).
bool readCatalogue(const std::string &dir, std::vector<CatalogueRecord> &records, std::string &err);

// Reads the stored bytes of one entry from its bank file and, if packed,
// unpacks them. Returns false with a message naming the fault.
bool readEntryData(const std::string &dir, const CatalogueRecord &rec, std::vector<uint8_t> &out, std::string &err);

} // namespace orvkit

#endif
