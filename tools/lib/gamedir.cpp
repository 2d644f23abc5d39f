// SPDX-License-Identifier: MIT
#include "gamedir.h"
#include "packer.h"

#include "bank.h"
#include "file.h"
#include "intern.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvkit {

namespace fs = std::filesystem;

// Moves a game's resources between entries in memory and a directory made of memlist.bin and
// numbered bank files. For writing, each entry's bytes are appended to a buffer for its bank while
// its record notes the offset and sizes, and the files are written once all entries have been
// placed. For reading, readCatalogue supplies the records, and readEntryData follows one record to
// its bytes and unpacks them if needed. Both directions rely on one rule: a stored size equal to
// the unpacked size means plain storage. Failures return false with a message in err, and files
// written before a failure stay on disk.
std::string bankFileName(uint8_t bank) {
	char name[16];
	std::snprintf(name, sizeof(name), "bank%02x", bank);
	return name;
}

namespace {

// Opens path for binary reading. A directory opens as a stream on some
// systems and then fails or reads as empty, so anything but a regular file is
// refused up front.
bool openForReading(const std::string &path, std::ifstream &f, std::string &err) {
	std::error_code ec;
	// The error_code overloads keep these tests from throwing. A missing path passes and is
	// reported by the open below.
	if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
		err = "'" + path + "' is not a regular file";
		return false;
	}
	f.open(path, std::ios::binary);
	if (!f) {
		err = "cannot open '" + path + "'";
		return false;
	}
	return true;
}

} // namespace

bool readFileBytes(const std::string &path, std::vector<uint8_t> &out, std::string &err) {
	// The largest 64-bit value as the limit means no limit in practice, while the check for a
	// regular file still applies.
	return readRegularFile(path, UINT64_MAX, out, err);
}

bool readRegularFile(const std::string &path, uint64_t maxBytes, std::vector<uint8_t> &out, std::string &err) {
	const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
	if (fd < 0) {
		err = "cannot open '" + path + "'";
		return false;
	}
	struct stat st;
	bool ok = false;
	// The checks use the open descriptor and not the path, so kind and size belong to the very
	// file that is read below.
	if (fstat(fd, &st) != 0) {
		err = "cannot read '" + path + "'";
	} else if (!S_ISREG(st.st_mode)) {
		err = "'" + path + "' is not a regular file";
	} else if ((uint64_t)st.st_size > maxBytes) {
		err = "'" + path + "' is larger than " + std::to_string(maxBytes) + " bytes";
	} else {
		// Until here a failure leaves out untouched. A failure inside the loop leaves it with the
		// bytes read so far.
		out.clear();
		out.reserve((size_t)st.st_size);
		uint8_t buf[65536];
		ok = true;
		// The size from fstat only reserves memory; the end is where read returns 0. As out never
		// exceeds maxBytes, the subtraction below cannot wrap: with a limit of 100 and 90 bytes
		// held, a chunk of 20 is refused because 20 > 10.
		for (;;) {
			const ssize_t n = ::read(fd, buf, sizeof(buf));
			if (n < 0 && errno == EINTR) {
				continue;
			}
			if (n < 0) {
				err = "cannot read '" + path + "'";
				ok = false;
				break;
			}
			if (n == 0) {
				break;
			}
			// A file that grows while it is read is held to the same limit.
			if ((uint64_t)n > maxBytes - out.size()) {
				err = "'" + path + "' is larger than " + std::to_string(maxBytes) + " bytes";
				ok = false;
				break;
			}
			out.insert(out.end(), buf, buf + n);
		}
	}
	::close(fd);
	return ok;
}

bool writeFileBytes(const std::string &path, const std::vector<uint8_t> &data, std::string &err) {
	// Only as a regular file of its own: never through a link, never into a
	// FIFO or a device (the open does not wait for a reader).
	const int fd =
	    ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
	struct stat st;
	if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		if (fd >= 0) {
			::close(fd);
		}
		err = "cannot create '" + path + "'";
		return false;
	}
	size_t done = 0;
	while (done < data.size()) {
		// write may take fewer bytes than offered, so each pass continues at done: if 6 of 10
		// bytes went out, the next call offers the last 4.
		const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			break;
		}
		done += (size_t)n;
	}
	// close comes first in the condition so that the descriptor is released even after a short
	// write. Its own result counts too, since some write errors are only reported there.
	if (::close(fd) != 0 || done != data.size()) {
		err = "cannot write '" + path + "'";
		return false;
	}
	return true;
}

std::vector<uint8_t> encodeCatalogue(const std::vector<CatalogueRecord> &records) {
	// The extra record is for the end mark. Starting from zeros means any byte that no field sets
	// is written as 0.
	std::vector<uint8_t> out((records.size() + 1) * MEMLIST_RECORD_SIZE, 0);
	uint8_t *p = out.data();
	for (const CatalogueRecord &r : records) {
		// A real entry must not carry the end mark as its state, or decodeCatalogue would stop
		// there and lose the entries after it.
		p[MEMLIST_STATE] = r.state == MEMLIST_END ? 0 : r.state;
		p[MEMLIST_TYPE] = r.type;
		p[MEMLIST_PRIORITY] = r.priority;
		p[MEMLIST_BANK] = r.bank;
		WRITE_BE_UINT32(p + MEMLIST_BANK_OFFSET, r.bankOffset);
		WRITE_BE_UINT16(p + MEMLIST_STORED_SIZE, r.storedSize);
		WRITE_BE_UINT16(p + MEMLIST_UNPACKED_SIZE, r.unpackedSize);
		p += MEMLIST_RECORD_SIZE;
	}
	// After the loop p points at the extra record.
	p[MEMLIST_STATE] = MEMLIST_END;
	return out;
}

bool decodeCatalogue(const std::vector<uint8_t> &bytes, std::vector<CatalogueRecord> &records, std::string &err) {
	records.clear();
	for (size_t pos = 0;; pos += MEMLIST_RECORD_SIZE) {
		// The whole record must be present before its state byte is looked at, so a cut-off end
		// record is an error too. Bytes after the end record are ignored.
		if (pos + MEMLIST_RECORD_SIZE > bytes.size()) {
			err = "catalogue ends after " + std::to_string(records.size()) + " entries without its end record";
			return false;
		}
		const uint8_t *p = bytes.data() + pos;
		if (p[MEMLIST_STATE] == MEMLIST_END) {
			return true;
		}
		// This test follows the one for the end record, so a catalogue of exactly
		// CATALOGUE_MAX_ENTRIES entries is accepted and only one more entry is refused.
		if (records.size() == CATALOGUE_MAX_ENTRIES) {
			err = "catalogue has more than " + std::to_string(CATALOGUE_MAX_ENTRIES) + " entries";
			return false;
		}
		CatalogueRecord r;
		r.state = p[MEMLIST_STATE];
		r.type = p[MEMLIST_TYPE];
		r.priority = p[MEMLIST_PRIORITY];
		r.bank = p[MEMLIST_BANK];
		r.bankOffset = READ_BE_UINT32(p + MEMLIST_BANK_OFFSET);
		r.storedSize = READ_BE_UINT16(p + MEMLIST_STORED_SIZE);
		r.unpackedSize = READ_BE_UINT16(p + MEMLIST_UNPACKED_SIZE);
		records.push_back(r);
	}
}

// Game data names are found as the engine finds them: in lower case, then in
// upper case.
static std::string findDataFile(const std::string &dir, const std::string &name) {
	char path[File::PATH_SIZE];
	if (!File::findName(dir.c_str(), name.c_str(), path, sizeof(path))) {
		// When no file is found the plain name is returned, so the caller's open fails with a
		// message that shows the expected path.
		return dir + "/" + name;
	}
	return path;
}

bool readCatalogue(const std::string &dir, std::vector<CatalogueRecord> &records, std::string &err) {
	std::vector<uint8_t> bytes;
	if (!readFileBytes(findDataFile(dir, "memlist.bin"), bytes, err)) {
		return false;
	}
	if (!decodeCatalogue(bytes, records, err)) {
		err = "memlist.bin: " + err;
		return false;
	}
	return true;
}

bool readEntryData(const std::string &dir, const CatalogueRecord &rec, std::vector<uint8_t> &out, std::string &err) {
	if (rec.bank == 0) {
		err = "bank 0: the entry is stored nowhere";
		return false;
	}
	// Only the entry's own bytes are read: a bank file may be far larger
	// than the memory a check of every entry can afford to read each time.
	const std::string path = findDataFile(dir, bankFileName(rec.bank));
	std::ifstream f;
	if (!openForReading(path, f, err)) {
		return false;
	}
	std::error_code ec;
	const uint64_t bankSize = std::filesystem::file_size(path, ec);
	if (ec) {
		err = "cannot read '" + path + "'";
		return false;
	}
	// The sum is made in 64 bits. In 32 bits an offset of 0xFFFFFFFF plus a size of 2 would wrap
	// to 1 and pass.
	if (static_cast<uint64_t>(rec.bankOffset) + rec.storedSize > bankSize) {
		err = bankFileName(rec.bank) + " holds " + std::to_string(bankSize) + " bytes, the entry needs " +
		      std::to_string(rec.storedSize) + " at offset " + std::to_string(rec.bankOffset);
		return false;
	}
	std::vector<uint8_t> buf(rec.storedSize);
	f.seekg(static_cast<std::streamoff>(rec.bankOffset));
	f.read(reinterpret_cast<char *>(buf.data()), static_cast<std::streamsize>(buf.size()));
	if (!f) {
		err = "cannot read '" + path + "'";
		return false;
	}
	if (!rec.isPacked()) {
		// out is replaced only on success, here and at the end, so a failed read leaves the
		// caller's data as it was.
		out.swap(buf);
		return true;
	}
	// Unpacked in place exactly as the engine does it, with the room the
	// engine gives the entry: its unpacked size.
	buf.resize(std::max<size_t>(rec.storedSize, rec.unpackedSize));
	Bank bk(0);
	if (!bk.unpackStream(buf.data(), rec.storedSize, rec.unpackedSize, rec.unpackedSize)) {
		err = bk._failure ? bk._failure : "malformed stream";
		return false;
	}
	// The buffer had the larger of the two sizes, so when the stored form is the longer one, its
	// tail is cut off here.
	buf.resize(rec.unpackedSize);
	out.swap(buf);
	return true;
}

bool writeGameDirectory(const std::string &dir, const std::vector<CatalogueEntry> &entries,
                        std::vector<WrittenEntry> &written, std::string &err) {
	if (entries.size() > CATALOGUE_MAX_ENTRIES) {
		err = "a catalogue holds at most " + std::to_string(CATALOGUE_MAX_ENTRIES) + " entries, " +
		      std::to_string(entries.size()) + " given";
		return false;
	}
	std::error_code ec;
	fs::create_directories(dir, ec);
	if (ec) {
		err = "cannot create directory '" + dir + "': " + ec.message();
		return false;
	}
	std::vector<std::vector<uint8_t>> banks(256);
	std::vector<bool> bankUsed(256, false);
	std::vector<CatalogueRecord> records;
	written.clear();
	for (size_t i = 0; i < entries.size(); ++i) {
		const CatalogueEntry &e = entries[i];
		// The record's size fields have 16 bits, so a larger entry could not be described. Since
		// all entries pass through this loop before the first write, a refusal leaves no file
		// behind, though the directory may have been created.
		if (e.data.size() > 0xFFFF) {
			err = "entry " + std::to_string(i) + " holds " + std::to_string(e.data.size()) + " bytes, more than 65535";
			return false;
		}
		WrittenEntry w;
		w.packRequested = e.packed;
		CatalogueRecord &r = w.record;
		r.type = e.type;
		r.priority = e.priority;
		r.bank = e.bank;
		r.unpackedSize = static_cast<uint16_t>(e.data.size());
		// Equal sizes mark the entry as plain until packing succeeds. An entry of bank 0 keeps
		// them, with offset 0, and its bytes go nowhere.
		r.storedSize = r.unpackedSize;
		if (e.bank != 0) {
			std::vector<uint8_t> &b = banks[e.bank];
			bankUsed[e.bank] = true;
			// The offset is the bank's length before the entry is appended: two plain entries of
			// 100 and 40 bytes in one bank get the offsets 0 and 100.
			r.bankOffset = static_cast<uint32_t>(b.size());
			std::vector<uint8_t> packed;
			std::string why;
			if (e.packed && packData(e.data, packed, why)) {
				// The catalogue has no flag for packing, so this size is what tells a reader to
				// unpack.
				r.storedSize = static_cast<uint16_t>(packed.size());
				b.insert(b.end(), packed.begin(), packed.end());
			} else {
				if (e.packed) {
					w.packNote = why;
				}
				b.insert(b.end(), e.data.begin(), e.data.end());
			}
		}
		records.push_back(r);
		written.push_back(w);
	}
	if (!writeFileBytes(dir + "/memlist.bin", encodeCatalogue(records), err)) {
		return false;
	}
	// Bank 0 has no file, and unused banks get none. A bank named only by empty entries still gets
	// an empty file, which readEntryData needs to open.
	for (int b = 1; b < 256; ++b) {
		if (bankUsed[b] && !writeFileBytes(dir + "/" + bankFileName(static_cast<uint8_t>(b)), banks[b], err)) {
			return false;
		}
	}
	return true;
}

bool writeGameDirectory(const std::string &dir, const std::vector<CatalogueEntry> &entries, std::string &err) {
	// For callers that need no report, the list of written entries is dropped.
	std::vector<WrittenEntry> written;
	return writeGameDirectory(dir, entries, written, err);
}

} // namespace orvkit
