// SPDX-License-Identifier: MIT
// orvkit export-web: a web page that plays one game, from the engine's page
// files built once (scripts/build-web) and the game's own files.
#include "commands.h"
#include "gamedir.h"

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef ORVKIT_WEB_PAGE_DIRS
// The build can set this to directories separated by colons; findPageDir tries them in that order
// when no --page is given.
#define ORVKIT_WEB_PAGE_DIRS ""
#endif

namespace orvkit {

namespace {

const char kExportUsage[] = "Usage: orvkit export-web GAME OUTDIR [OPTIONS]\n"
                            "Write a web page into OUTDIR that plays the game directory GAME: upload the\n"
                            "folder to any web server (or the zip, unpacked) and open its index.html.\n"
                            "\n"
                            "  --zip FILE   also write the page as one zip file\n"
                            "  --name NAME  the game's name, the page's title and heading (default: the\n"
                            "               first line of GAME/name.txt, which orvkit build writes, else\n"
                            "               the name of GAME's folder)\n"
                            "  --page DIR   the engine's page files: orv.html, orv-page.js, orv.js and\n"
                            "               orv.wasm (default: those scripts/build-web made, or the\n"
                            "               installed ones)\n"
                            "  --help       show this text\n"
                            "\n"
                            "OUTDIR gets index.html and orv.html (the page), orv-page.js, orv.js,\n"
                            "orv.wasm, game.json (the game's name and list of files) and game/ (the\n"
                            "files the game uses: memlist.bin, the bank files, texts.txt, name.txt).\n";

const char *const kPageFiles[] = {"orv.html", "orv-page.js", "orv.js", "orv.wasm"};

// A game directory's files the page loads: the same names the page itself
// stores from a folder.
bool isGameFile(const std::string &name) {
	// Names are compared in lower case, so MEMLIST.BIN counts. A bank file is "bank" and exactly
	// two hex digits: bank0a and BANK1F match, bank1 and bank0g do not.
	std::string n = name;
	for (char &c : n) {
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	}
	if (n == "memlist.bin" || n == "texts.txt" || n == "name.txt") {
		return true;
	}
	return n.size() == 6 && n.compare(0, 4, "bank") == 0 && std::isxdigit(static_cast<unsigned char>(n[4])) &&
	       std::isxdigit(static_cast<unsigned char>(n[5]));
}

// The page's store key for a game, as orv-page.js makes it (slugOf).
std::string slugOf(const std::string &name) {
	const size_t a = name.find_first_not_of(" \t\r\n");
	const size_t b = name.find_last_not_of(" \t\r\n");
	const std::string trimmed = a == std::string::npos ? "" : name.substr(a, b - a + 1);
	std::string s;
	// Byte 1 marks a replaced run until the loop is done, so that a '_' in the name itself is not
	// taken for one: "a_ b" gives "a__b", while "My  Game" gives "My_Game".
	for (char c : trimmed) {
		const bool keep = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
		if (keep) {
			s += c;
		} else if (s.empty() || s.back() != '\x01') {
			s += '\x01'; // a run of other characters becomes one '_'
		}
	}
	for (char &c : s) {
		c = c == '\x01' ? '_' : c;
	}
	// Leading dots and underscores go, then at most 64 bytes are kept, so "..Demo" becomes "Demo".
	// A name with nothing left, such as "...", gets the slug "game".
	const size_t first = s.find_first_not_of("._");
	s = first == std::string::npos ? "" : s.substr(first, 64);
	return s.empty() ? "game" : s;
}

std::string jsonString(const std::string &s) {
	std::string out = "\"";
	for (unsigned char c : s) {
		if (c == '"' || c == '\\') {
			out += '\\';
			out += static_cast<char>(c);
		} else if (c < 0x20) {
			char buf[8];
			std::snprintf(buf, sizeof buf, "\\u%04x", c);
			out += buf;
		} else {
			out += static_cast<char>(c);
		}
	}
	return out + "\"";
}

// Escapes what matters in element text. Quotes stay as they are, so the result does not belong
// inside an attribute value.
std::string htmlText(const std::string &s) {
	std::string out;
	for (char c : s) {
		switch (c) {
			case '&':
				out += "&amp;";
				break;
			case '<':
				out += "&lt;";
				break;
			case '>':
				out += "&gt;";
				break;
			default:
				out += c;
		}
	}
	return out;
}

// A name as one line of text: the first line, trimmed, control bytes dropped.
std::string oneLine(const std::string &text) {
	// Without a newline, find gives npos and substr takes the whole text. Dropping bytes under
	// 0x20 also removes tabs and the \r of a Windows line end.
	std::string line = text.substr(0, text.find('\n'));
	std::string out;
	for (char c : line) {
		if (static_cast<unsigned char>(c) >= 0x20) {
			out += c;
		}
	}
	const size_t a = out.find_first_not_of(' ');
	const size_t b = out.find_last_not_of(' ');
	return a == std::string::npos ? "" : out.substr(a, std::min<size_t>(b - a + 1, 80));
}

// Looks for one directory that holds the whole page set. A given directory is the sole candidate,
// with no fall back to the built-in list, so a mistyped --page is reported rather than replaced.
bool findPageDir(const char *given, std::string &dir, std::string &err) {
	std::vector<std::string> dirs;
	if (given) {
		dirs.push_back(given);
	} else {
		const std::string known = ORVKIT_WEB_PAGE_DIRS;
		// The <= lets at reach the end after a trailing colon; the part is then empty and dropped.
		// "a::b:" gives a and b, and the break ends the loop once no colon is left.
		for (size_t at = 0; at <= known.size();) {
			const size_t colon = known.find(':', at);
			const std::string d = known.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
			if (!d.empty()) {
				dirs.push_back(d);
			}
			if (colon == std::string::npos) {
				break;
			}
			at = colon + 1;
		}
	}
	for (const std::string &d : dirs) {
		bool all = true;
		for (const char *f : kPageFiles) {
			all = all && std::filesystem::is_regular_file(std::filesystem::path(d) / f);
		}
		if (all) {
			dir = d;
			return true;
		}
	}
	err = given ? std::string("'") + given + "' lacks the page files (orv.html, orv-page.js, orv.js, orv.wasm)"
	            : "no page files found; run scripts/build-web once, or name them with --page DIR";
	return false;
}

// A zip file of the given entries, each deflated (or stored when that is
// not smaller).
struct ZipEntry {
	// A path relative to the export's root with '/' between its parts, such as game/memlist.bin;
	// it serves both in the zip and below OUTDIR.
	std::string name;
	std::vector<uint8_t> data;
};

// Low byte first, as zip wants its numbers: 0x1234 is written as 34 12. Higher bits are dropped.
void put16(std::vector<uint8_t> &out, unsigned v) {
	out.push_back(static_cast<uint8_t>(v));
	out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t> &out, unsigned long v) {
	put16(out, static_cast<unsigned>(v & 0xFFFF));
	put16(out, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

bool deflateRaw(const std::vector<uint8_t> &in, std::vector<uint8_t> &out) {
	z_stream z;
	std::memset(&z, 0, sizeof z);
	// The negative window size asks zlib for raw deflate data without its own header and checksum,
	// the form a zip entry holds.
	if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
		return false;
	}
	// deflateBound gives room for the worst case, so a single call with Z_FINISH can end the
	// stream; afterwards out is cut to the bytes really written.
	out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
	z.next_in = const_cast<Bytef *>(in.data());
	z.avail_in = static_cast<uInt>(in.size());
	z.next_out = out.data();
	z.avail_out = static_cast<uInt>(out.size());
	const int r = deflate(&z, Z_FINISH);
	out.resize(z.total_out);
	deflateEnd(&z);
	return r == Z_STREAM_END;
}

// Writes each entry as a local header, its name and its bytes, and gathers the matching directory
// record in central. The directory follows the last entry, and the end record tells a reader where
// it starts.
std::vector<uint8_t> makeZip(const std::vector<ZipEntry> &entries) {
	std::vector<uint8_t> out, central;
	for (const ZipEntry &e : entries) {
		const unsigned long crc = crc32(0L, e.data.data(), static_cast<uInt>(e.data.size()));
		std::vector<uint8_t> packed;
		// Deflate has to win to be used. An empty file cannot shrink, so it is stored with method
		// 0; method 8 is deflate. A failed deflateRaw also falls back to storing.
		const bool deflated = deflateRaw(e.data, packed) && packed.size() < e.data.size();
		const std::vector<uint8_t> &body = deflated ? packed : e.data;
		const unsigned method = deflated ? 8 : 0;
		// Taken before the header goes out, as the directory record must point to the start of
		// that header.
		const unsigned long offset = out.size();
		put32(out, 0x04034b50);
		put16(out, 20);
		put16(out, 0);
		put16(out, method);
		put32(out, 0); // time and date: none, so the same page gives the same zip
		put32(out, crc);
		put32(out, body.size());
		put32(out, e.data.size());
		put16(out, static_cast<unsigned>(e.name.size()));
		put16(out, 0);
		out.insert(out.end(), e.name.begin(), e.name.end());
		out.insert(out.end(), body.begin(), body.end());
		put32(central, 0x02014b50);
		put16(central, 20);
		put16(central, 20);
		put16(central, 0);
		put16(central, method);
		put32(central, 0);
		put32(central, crc);
		put32(central, body.size());
		put32(central, e.data.size());
		put16(central, static_cast<unsigned>(e.name.size()));
		put32(central, 0); // extra field and comment lengths
		put32(central, 0); // disk number, internal attributes
		put32(central, 0); // external attributes
		put32(central, offset);
		central.insert(central.end(), e.name.begin(), e.name.end());
	}
	const unsigned long centralAt = out.size();
	out.insert(out.end(), central.begin(), central.end());
	put32(out, 0x06054b50);
	// Two 16-bit disk numbers, both 0, as the zip is a single file.
	put32(out, 0);
	put16(out, static_cast<unsigned>(entries.size()));
	put16(out, static_cast<unsigned>(entries.size()));
	put32(out, central.size());
	put32(out, centralAt);
	put16(out, 0);
	return out;
}

int fail(const std::string &msg) {
	std::fprintf(stderr, "orvkit export-web: %s\n", msg.c_str());
	return 1;
}

// The game's files in gameDir, by name, their total size, and the name of
// its name.txt in whatever case (empty: none).
bool readGameFiles(const std::filesystem::path &gameDir, std::map<std::string, std::vector<uint8_t>> &files,
                   unsigned long &total, std::string &nameFile, std::string &err) {
	namespace fs = std::filesystem;
	std::error_code ec;
	for (const fs::directory_entry &e : fs::directory_iterator(gameDir, ec)) {
		const std::string n = e.path().filename().string();
		if (!e.is_regular_file() || !isGameFile(n)) {
			continue;
		}
		// Keys keep the case found on disk, since they become the file names under game/.
		if (!readFileBytes(e.path().string(), files[n], err)) {
			return false;
		}
		total += files[n].size();
	}
	if (ec) {
		err = "cannot read '" + gameDir.string() + "': " + ec.message();
		return false;
	}
	bool hasCatalogue = false;
	for (const auto &f : files) {
		std::string lower = f.first;
		for (char &c : lower) {
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		}
		hasCatalogue = hasCatalogue || lower == "memlist.bin";
		if (lower == "name.txt") {
			nameFile = f.first;
		}
	}
	if (!hasCatalogue) {
		err = "'" + gameDir.string() + "' has no memlist.bin: it is not a game directory";
		return false;
	}
	// The page stores no game over 16 MB from a folder; one it is given is held
	// to the same.
	if (total > 16ul * 1024 * 1024) {
		err = "the game's files come to " + std::to_string(total) + " bytes, more than the page's 16 MB";
		return false;
	}
	return true;
}

// The game's name: --name, else its name.txt, else its directory's; empty
// when none of them gives one.
std::string chooseGameName(const char *name, const std::string &nameFile,
                           std::map<std::string, std::vector<uint8_t>> &files, const std::filesystem::path &gameDir) {
	namespace fs = std::filesystem;
	std::string gameName;
	if (name) {
		gameName = oneLine(name);
	} else if (!nameFile.empty()) {
		gameName = oneLine(std::string(files[nameFile].begin(), files[nameFile].end()));
	}
	if (gameName.empty()) {
		// A path with a trailing slash has an empty last part: "games/demo/" gives nothing here
		// and "demo" through parent_path. "." works the same way once made absolute, while the
		// root directory leaves the name empty and the caller refuses it.
		gameName = fs::absolute(gameDir).lexically_normal().filename().string();
		if (gameName.empty()) {
			gameName = fs::absolute(gameDir).lexically_normal().parent_path().filename().string();
		}
	}
	return gameName;
}

// The page's files with the game's name in the page, game.json and game/.
bool pageEntries(const std::string &pageDir, const std::string &gameName,
                 const std::map<std::string, std::vector<uint8_t>> &files, std::vector<ZipEntry> &out,
                 std::string &err) {
	namespace fs = std::filesystem;
	for (const char *f : kPageFiles) {
		ZipEntry e{f, {}};
		if (!readFileBytes((fs::path(pageDir) / f).string(), e.data, err)) {
			return false;
		}
		if (std::strcmp(f, "orv.html") == 0) {
			std::string html(e.data.begin(), e.data.end());
			const std::string title = "<title>Orv</title>", heading = "<h1 id=\"heading\">Orv</h1>";
			const size_t t = html.find(title), h = html.find(heading);
			// Both marks must be there word for word; without them the game's name could not be
			// put into the page.
			if (t == std::string::npos || h == std::string::npos) {
				err = "'" + pageDir + "/orv.html' is not the page scripts/build-web makes";
				return false;
			}
			// The heading is replaced first because it stands after the title: changing the later
			// text leaves the offset t valid.
			html.replace(h, heading.size(), "<h1 id=\"heading\">" + htmlText(gameName) + "</h1>");
			html.replace(t, title.size(), "<title>" + htmlText(gameName) + "</title>");
			e.data.assign(html.begin(), html.end());
			// The page goes out twice, as index.html and under its own name; this copy is made
			// before e is moved from.
			out.push_back(ZipEntry{"index.html", e.data});
		}
		out.push_back(std::move(e));
	}
	std::string json = "{\n  \"name\": " + jsonString(gameName) + ",\n  \"slug\": " + jsonString(slugOf(gameName)) +
	                   ",\n  \"files\": [";
	bool first = true;
	// The list gives the names without the game/ that their entries carry. Both come from the same
	// loop, so game.json and the exported files agree.
	for (const auto &f : files) {
		json += (first ? "" : ", ") + jsonString(f.first);
		first = false;
		out.push_back(ZipEntry{"game/" + f.first, f.second});
	}
	json += "]\n}\n";
	out.push_back(ZipEntry{"game.json", std::vector<uint8_t>(json.begin(), json.end())});
	return true;
}

// The export written into outDir, and into the zip file when one is asked for.
bool writeExport(const std::filesystem::path &outDir, const char *zipPath, const std::vector<ZipEntry> &out,
                 std::string &err) {
	namespace fs = std::filesystem;
	std::error_code ec;
	// Makes OUTDIR as well, and before the entries are written, as those under game/ need their
	// folder.
	fs::create_directories(outDir / "game", ec);
	if (ec) {
		err = "cannot make '" + (outDir / "game").string() + "': " + ec.message();
		return false;
	}
	// A game exported here before may have had other bank files.
	for (const fs::directory_entry &e : fs::directory_iterator(outDir / "game", ec)) {
		if (e.is_regular_file() && isGameFile(e.path().filename().string())) {
			fs::remove(e.path(), ec);
		}
	}
	for (const ZipEntry &e : out) {
		if (!writeFileBytes((outDir / e.name).string(), e.data, err)) {
			return false;
		}
	}
	// Without --zip the || stops here and no zip is built.
	return !zipPath || writeFileBytes(zipPath, makeZip(out), err);
}

} // namespace

int cmdExportWeb(int argc, char **argv) {
	if (wantsHelp(argc, argv)) {
		std::fputs(kExportUsage, stdout);
		return 0;
	}
	const char *zipPath = nullptr;
	const char *name = nullptr;
	const char *pageGiven = nullptr;
	std::vector<const char *> positional;
	for (int i = 0; i < argc; ++i) {
		const char *a = argv[i];
		// value points to the variable the option fills, so the three options share the code
		// below; when one is given twice, the last wins.
		const char **value = std::strcmp(a, "--zip") == 0    ? &zipPath
		                     : std::strcmp(a, "--name") == 0 ? &name
		                     : std::strcmp(a, "--page") == 0 ? &pageGiven
		                                                     : nullptr;
		if (value) {
			// The next argument is taken whatever it looks like, so "--name --zip" names the game
			// "--zip".
			if (i + 1 >= argc) {
				std::fprintf(stderr, "orvkit export-web: option '%s' needs a value\n%s", a, kExportUsage);
				return 2;
			}
			*value = argv[++i];
		} else if (a[0] == '-' && a[1] != '\0') {
			std::fprintf(stderr, "orvkit export-web: unknown option '%s'\n%s", a, kExportUsage);
			return 2;
		} else {
			positional.push_back(a);
		}
	}
	if (positional.size() != 2) {
		std::fputs(kExportUsage, stderr);
		return 2;
	}
	namespace fs = std::filesystem;
	const fs::path gameDir = positional[0];
	const fs::path outDir = positional[1];
	std::string err;
	if (!checkDirectory(gameDir.c_str(), err)) {
		return fail(err);
	}
	std::string pageDir;
	if (!findPageDir(pageGiven, pageDir, err)) {
		return fail(err);
	}

	// The game's files, by name.
	std::map<std::string, std::vector<uint8_t>> files;
	unsigned long total = 0;
	std::string nameFile;
	if (!readGameFiles(gameDir, files, total, nameFile, err)) {
		return fail(err);
	}
	const std::string gameName = chooseGameName(name, nameFile, files, gameDir);
	if (gameName.empty()) {
		return fail("the game has no name: give one with --name");
	}
	// The file found may be spelled NAME.TXT; it goes so that the entry set below, in lower case
	// and holding the chosen name, takes its place.
	if (!nameFile.empty()) {
		files.erase(nameFile);
	}
	const std::string text = gameName + "\n";
	files["name.txt"] = std::vector<uint8_t>(text.begin(), text.end());

	// The page: the engine's files, the page with the game's name as its
	// title and heading, game.json and game/.
	std::vector<ZipEntry> out;
	if (!pageEntries(pageDir, gameName, files, out, err)) {
		return fail(err);
	}
	// The export has written nothing up to here, so an earlier failure leaves OUTDIR as it was.
	if (!writeExport(outDir, zipPath, out, err)) {
		return fail(err);
	}
	std::printf("%s: \"%s\", %zu game files, %lu bytes\n", outDir.string().c_str(), gameName.c_str(), files.size(),
	            total);
	return 0;
}

} // namespace orvkit
