#include "build.h"

#include "compilers.h"
#include "gamedir.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace orvkit {

namespace {

typedef bool (*Compiler)(const CompileInput &, BuildContext &, std::vector<uint8_t> &, std::string &);

Compiler compilerFor(const std::string &format) {
	if (format == "asm")
		return compileAssembly;
	if (format == "shapes")
		return compileShapes;
	if (format == "palette")
		return compilePalettes;
	if (format == "bitmap")
		return compileBitmap;
	if (format == "sample")
		return compileSample;
	if (format == "module")
		return compileModule;
	return nullptr;
}

} // namespace

bool buildGame(const std::vector<ManifestEntry> &manifest, const std::string &outDir, std::vector<std::string> &notes,
               std::string &err) {
	BuildContext ctx;
	unsigned count = 0;
	for (const ManifestEntry &m : manifest) {
		if (m.format == "file") {
			continue;
		}
		ctx.symbols[m.name] = static_cast<long>(m.index);
		count = std::max(count, m.index + 1);
	}
	// Indices the manifest leaves out are empty entries stored nowhere.
	std::vector<CatalogueEntry> entries(count);
	for (CatalogueEntry &e : entries) {
		e.bank = 0;
	}
	std::vector<const ManifestEntry *> byIndex(count, nullptr);
	for (const ManifestEntry &m : manifest) {
		if (m.format == "file") {
			continue;
		}
		CatalogueEntry &e = entries[m.index];
		byIndex[m.index] = &m;
		e.type = m.type;
		e.priority = m.priority;
		e.bank = m.bank;
		e.packed = m.packed;
		const std::string where =
		    "entry " + std::to_string(m.index) + " (" + m.name + ", line " + std::to_string(m.line) + "): ";
		if (m.source.empty()) {
			continue;
		}
		std::string why;
		if (m.format == "raw") {
			if (!readFileBytes(m.source, e.data, why)) {
				err = where + why;
				return false;
			}
		} else {
			CompileInput in;
			in.entryName = m.name;
			in.sourcePath = m.source;
			in.options = m.options;
			if (!compilerFor(m.format)(in, ctx, e.data, why)) {
				err = where + why;
				return false;
			}
		}
		if (e.data.size() > 0xFFFF) {
			err = where + "holds " + std::to_string(e.data.size()) + " bytes, more than 65535";
			return false;
		}
	}
	std::vector<WrittenEntry> written;
	if (!writeGameDirectory(outDir, entries, written, err)) {
		return false;
	}
	for (const ManifestEntry &m : manifest) {
		if (m.format != "file") {
			continue;
		}
		const std::filesystem::path dst = std::filesystem::path(outDir) / std::filesystem::path(m.source).filename();
		std::error_code ec;
		std::filesystem::copy_file(m.source, dst, std::filesystem::copy_options::overwrite_existing, ec);
		if (ec) {
			err = "file " + m.source + " (line " + std::to_string(m.line) + "): cannot copy to " + dst.string() + ": " +
			      ec.message();
			return false;
		}
	}
	for (size_t i = 0; i < written.size(); ++i) {
		if (written[i].packRequested && !written[i].record.isPacked() && byIndex[i]) {
			notes.push_back("note: entry " + std::to_string(i) + " (" + byIndex[i]->name +
			                ") stored plainly: " + written[i].packNote);
		}
	}
	return true;
}

bool buildGame(const std::string &manifestPath, const std::string &outDir, std::vector<std::string> &notes,
               std::string &err) {
	std::vector<ManifestEntry> manifest;
	if (!readManifest(manifestPath, manifest, err)) {
		return false;
	}
	return buildGame(manifest, outDir, notes, err);
}

} // namespace orvkit
