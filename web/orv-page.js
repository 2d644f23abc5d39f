// SPDX-License-Identifier: MIT
// The page around the engine: finds the game, keeps the state files in the
// browser, and gives the player the canvas, the touch controls, the gamepad,
// full screen and the page's buttons. orv.html has checked for WebAssembly
// before loading this file; orv.js (the engine, with orv-fs.js) is loaded
// from here once the game's files are in hand.
//
// The page's own game: game.json ({ "name", "slug", "files": [...] }) and the
// files it lists under game/ (orvkit export-web writes both). A game the
// player opened from a folder is kept in the browser and played through
// ?game=SLUG.
//
// The store: one IndexedDB object store of files by path:
//   games/SLUG/FILE  a game opened from a folder (memlist.bin, bank files,
//                    texts.txt, name.txt)
//   saves/SLUG/FILE  the state files of that game (orv.s00 ...)
// Each tab writes only the files it changed itself, one by one, and tells
// the other tabs through a BroadcastChannel, which read the file back; no tab
// removes what another wrote.
(() => {
'use strict';

const MAX_GAME_BYTES = 16 * 1024 * 1024; // a game folder's files, all told
const GAME_FILE = /^(memlist\.bin|bank[0-9a-f]{2}|texts\.txt|name\.txt)$/i;
const STATE_FILE = /^orv\.s[0-9]{2}$/;

const $ = id => document.getElementById(id);
const canvas = $('canvas');
const statusEl = $('status');
const params = new URLSearchParams(location.search);

// ---- what the page says -------------------------------------------------
// Problems are listed under the bar and never replaced; once the game has
// stopped, the status line keeps saying so.
let stopped = false;
let gameName = 'Orv';
function problem(text) {
	const li = document.createElement('li');
	li.textContent = text;
	$('problems').appendChild(li);
	console.warn('Orv: ' + text);
}
function fatal(text) {
	if (stopped) {
		return;
	}
	stopped = true;
	problem(text);
	statusEl.textContent = 'Stopped.';
}
function say(text) {
	if (!stopped) {
		statusEl.textContent = text;
	}
}
window.addEventListener('error', ev => fatal('The page failed: ' + ev.message));

// ---- the store ------------------------------------------------------------
const store = {
	db: null,
	open() {
		return new Promise((resolve, reject) => {
			let req;
			try {
				req = indexedDB.open('orv', 1);
			} catch (e) {
				reject(e);
				return;
			}
			req.onupgradeneeded = () => req.result.createObjectStore('files');
			req.onsuccess = () => {
				this.db = req.result;
				resolve();
			};
			req.onerror = () => reject(req.error);
			req.onblocked = () => reject(new Error('the store is held by an older page'));
		});
	},
	run(mode, work) {
		return new Promise((resolve, reject) => {
			let result;
			try {
				const tx = this.db.transaction('files', mode);
				result = work(tx.objectStore('files'));
				tx.oncomplete = () => resolve(result && 'result' in result ? result.result : undefined);
				tx.onerror = () => reject(tx.error);
				tx.onabort = () => reject(tx.error || new Error('the write was abandoned'));
			} catch (e) {
				reject(e);
			}
		});
	},
	get(key) {
		return this.run('readonly', s => s.get(key));
	},
	put(key, data) {
		return this.run('readwrite', s => s.put(data, key));
	},
	// Every file under a prefix ("saves/demo/"), by the rest of its path.
	async list(prefix) {
		const range = IDBKeyRange.bound(prefix, prefix + '\uffff');
		const [keys, values] = await Promise.all([this.run('readonly', s => s.getAllKeys(range)),
			this.run('readonly', s => s.getAll(range))]);
		const files = {};
		keys.forEach((k, i) => {
			files[k.slice(prefix.length)] = values[i];
		});
		return files;
	},
	// Writes a whole game: its files, and removes its own files of an earlier copy.
	async putGame(slug, files) {
		const prefix = 'games/' + slug + '/';
		const old = await this.run('readonly', s => s.getAllKeys(IDBKeyRange.bound(prefix, prefix + '\uffff')));
		await this.run('readwrite', s => {
			old.forEach(k => {
				if (!(k.slice(prefix.length) in files)) {
					s.delete(k);
				}
			});
			Object.keys(files).forEach(name => s.put(files[name], prefix + name));
		});
	},
};
let storeOk = false;
const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('orv-store') : null;

// A name kept to letters, digits, '-', '_' and '.', for the store and the address.
function slugOf(name) {
	const s = String(name).trim().replace(/[^A-Za-z0-9._-]+/g, '_').replace(/^[._]+/, '').slice(0, 64);
	return s === '' ? 'game' : s;
}
function textOf(bytes) {
	return new TextDecoder().decode(bytes).split(/\r?\n/)[0].trim().slice(0, 80);
}

// ---- the game ---------------------------------------------------------------
async function fetchBytes(url, what) {
	let response;
	try {
		response = await fetch(url);
	} catch (e) {
		throw new Error(`${what} could not be loaded (${e.message})`);
	}
	if (!response.ok) {
		throw new Error(`${what} is missing (${url}: HTTP ${response.status})`);
	}
	return new Uint8Array(await response.arrayBuffer());
}

async function ownGame() {
	let list;
	try {
		list = JSON.parse(new TextDecoder().decode(await fetchBytes('game.json', 'The game\'s list of files')));
	} catch (e) {
		throw new Error(e instanceof SyntaxError ? 'game.json is not a list of files: ' + e.message : e.message);
	}
	const names = Array.isArray(list.files) ? list.files.filter(n => GAME_FILE.test(n)) : [];
	if (!names.some(n => /^memlist\.bin$/i.test(n))) {
		throw new Error('game.json names no memlist.bin');
	}
	const files = {};
	await Promise.all(names.map(async n => {
		files[n] = await fetchBytes('game/' + n, 'The game\'s file ' + n);
	}));
	const name = String(list.name || 'Orv');
	return { name, slug: slugOf(list.slug || name), files };
}

async function storedGame(slug) {
	if (!storeOk || slug !== slugOf(slug)) {
		return null;
	}
	const files = await store.list('games/' + slug + '/');
	if (!Object.keys(files).some(n => /^memlist\.bin$/i.test(n))) {
		return null;
	}
	const nameFile = Object.keys(files).find(n => /^name\.txt$/i.test(n));
	return { name: nameFile ? textOf(files[nameFile]) || slug : slug, slug, files };
}

// Stores the game of a folder the player chose (an <input webkitdirectory>
// list): only the files a game uses, from the folder itself, up to
// MAX_GAME_BYTES, under the name in its name.txt (`orvkit build` writes the
// manifest's name there), else the folder's name.
async function openFolder(fileList) {
	const all = Array.from(fileList);
	if (all.length === 0) {
		throw new Error('no files chosen');
	}
	const top = all.filter(f => (f.webkitRelativePath || f.name).split('/').length <= 2 && GAME_FILE.test(f.name));
	if (!top.some(f => /^memlist\.bin$/i.test(f.name))) {
		throw new Error('that folder has no memlist.bin: choose the folder `orvkit build` wrote');
	}
	const bytes = top.reduce((sum, f) => sum + f.size, 0);
	if (bytes > MAX_GAME_BYTES) {
		throw new Error(`its game files come to ${(bytes / 1048576).toFixed(1)} MB, more than the ${MAX_GAME_BYTES / 1048576} MB a stored game may have`);
	}
	if (!storeOk) {
		throw new Error('this browser refuses to store files');
	}
	const files = {};
	await Promise.all(top.map(async f => {
		files[f.name] = new Uint8Array(await f.arrayBuffer());
	}));
	const nameFile = Object.keys(files).find(n => /^name\.txt$/i.test(n));
	const folder = (all[0].webkitRelativePath || 'game/').split('/')[0];
	const name = (nameFile && textOf(files[nameFile])) || folder;
	const slug = slugOf(name);
	if (!nameFile) {
		files['name.txt'] = new TextEncoder().encode(name + '\n');
	}
	await store.putGame(slug, files);
	return slug;
}

// ---- state files --------------------------------------------------------------
let game = null;
const savePrefix = () => 'saves/' + game.slug + '/';

async function storeSaves(list) {
	if (!storeOk) {
		problem(`${list.map(f => f.name).join(', ')} kept only until this page closes: this browser refuses to store files.`);
		return false;
	}
	try {
		for (const f of list) {
			await store.put(savePrefix() + f.name, f.data);
			if (channel) {
				channel.postMessage({ key: savePrefix() + f.name });
			}
		}
	} catch (e) {
		problem(`The state could not be stored in this browser (${e.message || e}): it lasts only until this page closes.`);
		return false;
	}
	return true;
}

// Another tab stored a file: this tab reads it back, so that its next quick
// load finds the other tab's save.
if (channel) {
	channel.onmessage = async ev => {
		const key = ev.data && ev.data.key;
		if (!game || !storeOk || typeof key !== 'string' || !key.startsWith(savePrefix())) {
			return;
		}
		try {
			const data = await store.get(key);
			if (data && Module.orvPutSave) {
				Module.orvPutSave(key.slice(savePrefix().length), data);
			}
		} catch (e) {
			problem(`A state another tab saved could not be read (${e.message || e}).`);
		}
	};
}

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

// ---- the canvas -------------------------------------------------------------
// The largest whole factor of 320 x 240 device pixels that fits the room
// left by the page's other parts: beside the touch controls in landscape,
// above them in portrait.
function fitCanvas() {
	const dpr = window.devicePixelRatio || 1;
	const touch = document.body.classList.contains('touch');
	const full = !!document.fullscreenElement;
	let w, h;
	if (touch && innerWidth > innerHeight) {
		w = innerWidth - 2 * 176;
		h = innerHeight - 8;
	} else if (touch) {
		w = innerWidth - 8;
		h = innerHeight - $('touch').offsetHeight - (full ? 16 : $('bar').offsetHeight + 80);
	} else {
		w = innerWidth - (full ? 0 : 24);
		h = innerHeight - (full ? 0 : $('bar').offsetHeight + $('heading').offsetHeight + 58);
	}
	const n = Math.max(1, Math.floor(Math.min(w * dpr / 320, h * dpr / 240)));
	document.documentElement.style.setProperty('--canvas-w', (320 * n / dpr) + 'px');
	document.documentElement.style.setProperty('--canvas-h', (240 * n / dpr) + 'px');
}
window.addEventListener('resize', fitCanvas);
document.addEventListener('fullscreenchange', fitCanvas);

$('fullscreen').addEventListener('click', ev => {
	ev.currentTarget.blur();
	if (document.fullscreenElement) {
		document.exitFullscreen();
		return;
	}
	const play = $('play');
	const request = play.requestFullscreen || play.webkitRequestFullscreen;
	if (!request) {
		problem('This browser has no full screen for a page.');
		return;
	}
	Promise.resolve(request.call(play)).catch(e => problem(`Full screen was refused (${e.message || e}).`));
});

// ---- keys: the keyboard, the touch controls, the gamepad --------------------
// Browser shortcuts (Ctrl or Cmd with a key) stay the browser's: the game's
// key listener never sees them.
['keydown', 'keyup', 'keypress'].forEach(type => window.addEventListener(type, ev => {
	if (ev.ctrlKey || ev.metaKey) {
		ev.stopImmediatePropagation();
	}
}, true));

// The keys the touch controls and the gamepad hold, as the keyboard's key
// codes, each held by a set of sources (a finger, a gamepad).
const KEY = { left: 37, up: 38, right: 39, down: 40, action: 13, code: 32, pause: 80 };
const holders = new Map(); // key code -> Set of sources
const heldBy = new Map(); // source -> array of key codes
function setHeld(source, codes) {
	const before = heldBy.get(source) || [];
	codes.forEach(c => {
		if (!before.includes(c)) {
			const set = holders.get(c) || new Set();
			holders.set(c, set);
			if (set.size === 0 && Module.orvKey) {
				Module.orvKey(c, true);
			}
			set.add(source);
		}
	});
	before.forEach(c => {
		if (!codes.includes(c)) {
			const set = holders.get(c);
			set.delete(source);
			if (set.size === 0 && Module.orvKey) {
				Module.orvKey(c, false);
			}
		}
	});
	if (codes.length) {
		heldBy.set(source, codes);
	} else {
		heldBy.delete(source);
	}
	showHeld();
}
function showHeld() {
	const on = c => holders.has(c) && holders.get(c).size > 0;
	['up', 'down', 'left', 'right'].forEach(d => $('dpad').querySelector('.' + d).classList.toggle('on', on(KEY[d])));
	$('buttons').querySelectorAll('button').forEach(b => b.classList.toggle('on', on(+b.dataset.key)));
}

// The pad: a finger anywhere on it holds the directions it points to from
// the centre (two at once on the diagonals), and may slide from one to another.
const dpad = $('dpad');
function padKeys(ev) {
	const r = dpad.getBoundingClientRect();
	const dx = ev.clientX - (r.left + r.width / 2), dy = ev.clientY - (r.top + r.height / 2);
	const dead = r.width * 0.12;
	const keys = [];
	if (dx > dead && dx > Math.abs(dy) / 2) keys.push(KEY.right);
	if (dx < -dead && -dx > Math.abs(dy) / 2) keys.push(KEY.left);
	if (dy > dead && dy > Math.abs(dx) / 2) keys.push(KEY.down);
	if (dy < -dead && -dy > Math.abs(dx) / 2) keys.push(KEY.up);
	return keys;
}
function track(el, keysOf) {
	el.addEventListener('pointerdown', ev => {
		ev.preventDefault();
		el.setPointerCapture(ev.pointerId);
		setHeld('p' + ev.pointerId, keysOf(ev));
	});
	el.addEventListener('pointermove', ev => {
		if (heldBy.has('p' + ev.pointerId) || el.hasPointerCapture(ev.pointerId)) {
			setHeld('p' + ev.pointerId, keysOf(ev));
		}
	});
	const release = ev => setHeld('p' + ev.pointerId, []);
	el.addEventListener('pointerup', release);
	el.addEventListener('pointercancel', release);
	el.addEventListener('lostpointercapture', release);
	el.addEventListener('contextmenu', ev => ev.preventDefault());
}
track(dpad, padKeys);
$('buttons').querySelectorAll('button').forEach(b => track(b, () => [+b.dataset.key]));

// Touch controls show where a finger is the main pointer, or once the
// screen is touched.
function useTouch() {
	if (!document.body.classList.contains('touch')) {
		document.body.classList.add('touch');
		$('touch').setAttribute('aria-hidden', 'false');
		fitCanvas();
	}
}
if (window.matchMedia && matchMedia('(pointer: coarse)').matches) {
	useTouch();
}
window.addEventListener('touchstart', useTouch, { passive: true, capture: true });

// The gamepad, in the browser's standard layout: the pad (buttons 12-15) or
// the left stick walks, A (0) is the action, B (1) or Back (8) the code
// screen, Start (9) pauses.
function pollGamepads() {
	const pads = navigator.getGamepads ? navigator.getGamepads() : [];
	const seen = new Set();
	for (const pad of pads) {
		if (!pad || !pad.connected) {
			continue;
		}
		const b = i => pad.buttons[i] && (pad.buttons[i].pressed || pad.buttons[i].value > 0.5);
		const x = pad.axes[0] || 0, y = pad.axes[1] || 0;
		const keys = [];
		if (b(12) || y < -0.5) keys.push(KEY.up);
		if (b(13) || y > 0.5) keys.push(KEY.down);
		if (b(14) || x < -0.5) keys.push(KEY.left);
		if (b(15) || x > 0.5) keys.push(KEY.right);
		if (b(0)) keys.push(KEY.action);
		if (b(1) || b(8)) keys.push(KEY.code);
		if (b(9)) keys.push(KEY.pause);
		seen.add('g' + pad.index);
		setHeld('g' + pad.index, keys);
	}
	for (const source of Array.from(heldBy.keys())) {
		if (source[0] === 'g' && !seen.has(source)) {
			setHeld(source, []);
		}
	}
	requestAnimationFrame(pollGamepads);
}

// Sound starts at the first gesture the browser counts as one: the end of
// a tap, a click, a key.
['pointerup', 'touchend', 'click', 'keydown'].forEach(type => document.addEventListener(type, () => {
	if (Module.orvStartSound) {
		Module.orvStartSound();
	}
}, true));

// A hidden tab pauses and mutes the game.
document.addEventListener('visibilitychange', () => {
	if (Module.orvSetHidden) {
		Module.orvSetHidden(document.hidden);
	}
});

// ---- the engine -------------------------------------------------------------
// The page's own timing, over the last whole second: frames shown, the
// engine's time on them (the platform reports each frame), and the
// browser's main-thread time for them (each turn from its animation frame's
// start to after the frame's commit, orv-fs.js), both per frame shown.
const timing = { firstFrameMs: 0, frames: 0, windowStart: 0, windowFrames: 0, windowBusyMs: 0, windowMainMs: 0,
	fps: 0, busyMsPerFrame: 0, mainThreadMsPerFrame: 0 };

const Module = {
	canvas,
	arguments: [],
	screenIsReadOnly: true, // every frame rewrites every pixel: the canvas is never read back
	print: text => console.log(text),
	printErr: text => {
		console.warn(text);
		if (/^ERROR: /.test(text)) {
			fatal('The game stopped: ' + text.slice(7));
		}
	},
	setStatus: text => {
		if (text === '' || /^Running/.test(text)) {
			text = 'Playing ' + gameName;
		}
		say(text);
	},
	onAbort: what => fatal('The game stopped: ' + what),
	// orv.wasm is fetched here, so that a missing or broken file is named.
	instantiateWasm: (imports, done) => {
		fetchBytes('orv.wasm', 'The engine (orv.wasm)')
			.then(bytes => WebAssembly.instantiate(bytes, imports))
			.then(r => done(r.instance, r.module))
			.catch(e => fatal(e.message));
		return {};
	},
	orvTiming: timing,
	orvFrameShown: busyMs => {
		const now = performance.now();
		if (timing.frames === 0) {
			timing.firstFrameMs = now;
			timing.windowStart = now;
		}
		timing.frames++;
		timing.windowFrames++;
		timing.windowBusyMs += busyMs;
		if (now - timing.windowStart >= 1000) {
			timing.fps = timing.windowFrames * 1000 / (now - timing.windowStart);
			timing.busyMsPerFrame = timing.windowBusyMs / timing.windowFrames;
			timing.mainThreadMsPerFrame = timing.windowMainMs / timing.windowFrames;
			$('timing').textContent = `${timing.fps.toFixed(1)} frames/s; a frame: ${timing.busyMsPerFrame.toFixed(2)} ms ` +
				`in the engine, ${timing.mainThreadMsPerFrame.toFixed(2)} ms of main thread`;
			timing.windowStart = now;
			timing.windowFrames = 0;
			timing.windowBusyMs = 0;
			timing.windowMainMs = 0;
		}
	},
	orvTurnMeasured: ms => {
		if (timing.frames > 0) {
			timing.windowMainMs += ms;
		}
	},
	orvSoundChanged: paused => {
		$('sound').textContent = paused ? 'Sound: off' : 'Sound: on';
	},
	orvSavesChanged: list => {
		storeSaves(list).then(ok => {
			if (ok) {
				Module.orvSavesStored++;
				say('State saved in this browser (' + list.map(f => f.name).join(', ') + ')');
			}
		});
	},
	// A screenshot (F12) or a recording (F9) the engine wrote.
	orvDownload: (name, bytes, type) => {
		download(name, new Blob([bytes], { type }));
		say('Downloaded ' + name);
	},
	orvEnded: false,
	orvGameEnded: () => {
		Module.orvEnded = true;
		say('The game has ended (reload to play again)');
	},
	orvProblem: problem,
};
window.Module = Module;

$('sound').addEventListener('click', ev => {
	ev.currentTarget.blur(); // Space and Return belong to the game, not to the button
	if (Module.ccall && !stopped) {
		Module.ccall('orv_toggle_sound', null, [], []);
	}
});
$('gamedir').addEventListener('change', ev => {
	const files = ev.target.files;
	ev.target.blur();
	say('Storing the game…');
	openFolder(files).then(slug => {
		location.search = '?game=' + encodeURIComponent(slug);
	}, e => {
		problem('Not opened: ' + e.message + '.');
		say('Playing ' + gameName);
	});
});
// For the page's tests: the folder, import and export steps without the file dialogs.
Module.orvOpenGameDir = openFolder;
Module.orvImportSaves = importSaves;
Module.orvSavesZip = () => makeZip(stateFiles());

async function start() {
	fitCanvas();
	try {
		if (typeof indexedDB === 'undefined') {
			throw new Error('it has no IndexedDB');
		}
		await store.open();
		storeOk = true;
	} catch (e) {
		problem(`This browser refuses to store files (${e.message || e}): saves last only until this page closes, and no game folder can be opened.`);
	}
	const asked = params.get('game');
	if (asked !== null) {
		$('home').hidden = false;
		try {
			game = await storedGame(asked);
		} catch (e) {
			problem(`The stored game "${asked}" could not be read (${e.message || e}).`);
		}
	}
	if (!game) {
		try {
			game = await ownGame();
		} catch (e) {
			fatal('The game could not be loaded: ' + e.message + '.');
			return;
		}
		if (asked !== null) {
			problem(`This browser has no game called "${asked}" (open its folder with "Open a game folder…"); playing ${game.name} instead.`);
		}
	}
	gameName = game.name;
	document.title = game.name;
	$('heading').textContent = game.name;
	$('home').textContent = 'Back to this page\'s game';
	let saves = {};
	if (storeOk) {
		try {
			saves = await store.list(savePrefix());
		} catch (e) {
			problem(`The stored states could not be read (${e.message || e}).`);
		}
	}
	Module.orvGame = game;
	Module.orvSaves = saves;
	say('Starting ' + game.name + '…');
	const script = document.createElement('script');
	script.src = 'orv.js';
	script.onerror = () => fatal('The engine (orv.js) could not be loaded.');
	document.body.appendChild(script);
	requestAnimationFrame(pollGamepads);
}
start();
})();
