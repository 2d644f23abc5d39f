// SPDX-License-Identifier: MIT
// What the page hands to the player as files and takes back: downloads,
// the saves exported as a zip and imported from one or from state files.

const STATE_FILE = /^orv\.s[0-9]{2}$/;

// A zip of stored (uncompressed) entries: what "Export saves" writes and
// "Import saves" reads (besides plain state files).
const CRC_TABLE = (() => {
	const t = new Uint32Array(256);
	for (let n = 0; n < 256; n++) {
		let c = n;
		for (let k = 0; k < 8; k++) {
			c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
		}
		t[n] = c >>> 0;
	}
	return t;
})();
function crc32(bytes) {
	let c = 0xffffffff;
	for (let i = 0; i < bytes.length; i++) {
		c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
	}
	return (c ^ 0xffffffff) >>> 0;
}
function makeZip(files) {
	const parts = [];
	const central = [];
	let offset = 0;
	for (const name of Object.keys(files)) {
		const data = files[name];
		const nameBytes = new TextEncoder().encode(name);
		const crc = crc32(data);
		const local = new DataView(new ArrayBuffer(30));
		local.setUint32(0, 0x04034b50, true);
		local.setUint16(4, 10, true);
		local.setUint32(14, crc, true);
		local.setUint32(18, data.length, true);
		local.setUint32(22, data.length, true);
		local.setUint16(26, nameBytes.length, true);
		const entry = new DataView(new ArrayBuffer(46));
		entry.setUint32(0, 0x02014b50, true);
		entry.setUint16(4, 20, true);
		entry.setUint16(6, 10, true);
		entry.setUint32(16, crc, true);
		entry.setUint32(20, data.length, true);
		entry.setUint32(24, data.length, true);
		entry.setUint16(28, nameBytes.length, true);
		entry.setUint32(42, offset, true);
		parts.push(local, nameBytes, data);
		central.push(entry, nameBytes);
		offset += 30 + nameBytes.length + data.length;
	}
	const size = central.reduce((s, p) => s + p.byteLength, 0);
	const end = new DataView(new ArrayBuffer(22));
	end.setUint32(0, 0x06054b50, true);
	end.setUint16(8, central.length / 2, true);
	end.setUint16(10, central.length / 2, true);
	end.setUint32(12, size, true);
	end.setUint32(16, offset, true);
	return new Blob([...parts, ...central, end], { type: 'application/zip' });
}
// The stored entries of a zip, by name; throws on anything else.
function readZip(bytes) {
	const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
	let end = -1;
	for (let i = bytes.length - 22; i >= 0 && i >= bytes.length - 22 - 65535; i--) {
		if (v.getUint32(i, true) === 0x06054b50) {
			end = i;
			break;
		}
	}
	if (end < 0) {
		throw new Error('not a zip file');
	}
	const files = {};
	let at = v.getUint32(end + 16, true);
	for (let n = v.getUint16(end + 10, true); n > 0; n--) {
		if (at + 46 > bytes.length || v.getUint32(at, true) !== 0x02014b50) {
			throw new Error('a broken zip file');
		}
		const method = v.getUint16(at + 10, true);
		const size = v.getUint32(at + 20, true);
		const nameLen = v.getUint16(at + 28, true);
		const skip = nameLen + v.getUint16(at + 30, true) + v.getUint16(at + 32, true);
		const local = v.getUint32(at + 42, true);
		const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLen));
		if (method !== 0) {
			throw new Error(`${name} is compressed; export the saves from this page to import them`);
		}
		if (local + 30 > bytes.length) {
			throw new Error('a broken zip file');
		}
		const start = local + 30 + v.getUint16(local + 26, true) + v.getUint16(local + 28, true);
		if (start + size > bytes.length) {
			throw new Error('a broken zip file');
		}
		files[name.split('/').pop()] = bytes.slice(start, start + size);
		at += 46 + skip;
	}
	return files;
}

function stateFiles() {
	const files = Module.orvListSaves ? Module.orvListSaves() : {};
	Object.keys(files).forEach(n => STATE_FILE.test(n) || delete files[n]);
	return files;
}
// The browser downloads blob as a file called name.
function download(name, blob) {
	const a = document.createElement('a');
	a.href = URL.createObjectURL(blob);
	a.download = name;
	document.body.appendChild(a);
	a.click();
	a.remove();
	setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}
$('export').addEventListener('click', ev => {
	ev.currentTarget.blur();
	const files = stateFiles();
	if (Object.keys(files).length === 0) {
		say('No state saved yet to export.');
		return;
	}
	download(game.slug + '-saves.zip', makeZip(files));
	say(`Exported ${Object.keys(files).length} state files as ${game.slug}-saves.zip.`);
});

async function importSaves(fileList) {
	const found = {};
	for (const f of Array.from(fileList)) {
		const bytes = new Uint8Array(await f.arrayBuffer());
		let entries;
		if (/\.zip$/i.test(f.name)) {
			try {
				entries = readZip(bytes);
			} catch (e) {
				problem(`Not imported: ${f.name}: ${e.message}.`);
				continue;
			}
		} else {
			entries = { [f.name]: bytes };
		}
		for (const name of Object.keys(entries)) {
			if (STATE_FILE.test(name)) {
				found[name] = entries[name];
			} else {
				problem(`Not imported: ${name} is not a state file (orv.s00 to orv.s99).`);
			}
		}
	}
	const names = Object.keys(found);
	if (names.length === 0 || !Module.orvPutSave) {
		return;
	}
	names.forEach(n => Module.orvPutSave(n, found[n]));
	if (await storeSaves(names.map(n => ({ name: n, data: found[n] })))) {
		say(`Imported ${names.join(', ')}.`);
	}
}
$('import').addEventListener('change', ev => {
	const files = ev.target.files;
	ev.target.blur();
	importSaves(files).finally(() => {
		ev.target.value = '';
	});
});
