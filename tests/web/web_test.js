// SPDX-License-Identifier: MIT
// Plays the web build in headless Chromium as a player would and checks what
// it shows against the headless interpreter's frames of the same moments.
// usage: node web_test.js PAGE_DIR GOLDEN_DIR ORVKIT GAME_DIR TUTORIAL_PAGE
//   PAGE_DIR    the demo's page (scripts/build-web: orvkit export-web)
//   GOLDEN_DIR  title/, cave/, hall/, tutorial/: frame-NNNNNN.png of
//               `orvkit play` runs (scripts/test-web makes them), and
//               hall.s00, a state saved natively in the hall
//   ORVKIT      the native toolkit, which loads the state the browser saved
//   GAME_DIR    the demo game directory it loads it into
//   TUTORIAL_PAGE  the page `orvkit export-web` wrote for the game
//               `orvkit new` makes (its name: "mygame")
// The browser is CHROMIUM or the first chromium on PATH. Prints one line a
// check and closes with "N passed, N failed"; exits 1 if any failed.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { PNG } = require('pngjs');
const puppeteer = require('puppeteer-core');

const [pageDir, goldenDir, orvkit, gameDir, tutorialDir] = process.argv.slice(2);
const sleep = ms => new Promise(r => setTimeout(r, ms));

// ---- the headless frames -------------------------------------------------
// The page shows the 320x200 game page on 240 rows as the window does: screen
// row y is page row (y * STEP) >> 16, STEP = (200 << 16) / 240 in 16.16 fixed
// point (src/frontend/pagepixels.h). Frames are compared by an FNV-1a hash of the RGB of
// the 320x240 screen; the page hashes its frames the same way.
const STEP = Math.floor((200 << 16) / 240);
function fnvRgb(rgbaAt) {
	let h = 0x811c9dc5;
	for (let i = 0; i < 320 * 240; i++) {
		const k = rgbaAt(i);
		h = Math.imul(h ^ k[0], 16777619);
		h = Math.imul(h ^ k[1], 16777619);
		h = Math.imul(h ^ k[2], 16777619);
	}
	return h >>> 0;
}
function readFrame(file) {
	const png = PNG.sync.read(fs.readFileSync(file));
	if (png.width !== 320 || png.height !== 200) {
		throw new Error(`${file}: ${png.width}x${png.height}, not 320x200`);
	}
	return png.data; // RGBA
}
function screenHash(page) {
	return fnvRgb(i => {
		const x = i % 320, y = Math.floor(i / 320);
		const k = (((y * STEP) >>> 16) * 320 + x) * 4;
		return [page[k], page[k + 1], page[k + 2]];
	});
}
function frameFiles(dir, from, to) {
	return fs.readdirSync(dir).filter(f => /^frame-\d+\.png$/.test(f)).sort()
		.map(f => ({ n: parseInt(f.slice(6, 12), 10), file: path.join(dir, f) }))
		.filter(f => f.n >= from && f.n <= to);
}
const hashesOf = (dir, from, to) => frameFiles(dir, from, to).map(f => screenHash(readFrame(f.file)));
const dedupe = a => a.filter((v, i) => i === 0 || v !== a[i - 1]);
function isSubsequence(sub, seq) {
	let j = 0;
	for (const v of sub) {
		while (j < seq.length && seq[j] !== v) j++;
		if (j === seq.length) return false;
		j++;
	}
	return true;
}

// ---- the page's server: a static server on a free loopback port ------------
// /NAME/... serves the files of roots[NAME]; the test adds roots as it goes
// (broken copies of the page).
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json' };
const roots = {};
function serve() {
	const server = http.createServer((req, res) => {
		const parts = decodeURIComponent(req.url.split('?')[0]).split('/').filter(p => p !== '' && p !== '..');
		const root = roots[parts.shift()];
		const file = root ? path.join(root, ...(parts.length ? parts : ['orv.html'])) : '';
		if (!root || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
			res.writeHead(404);
			res.end();
			return;
		}
		res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
		fs.createReadStream(file).pipe(res);
	});
	return new Promise(r => server.listen(0, '127.0.0.1', () => r(server)));
}
// A copy of the demo's page, changed by fix(dir), served at /NAME/.
function brokenCopy(name, fix) {
	const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orv-web-' + name + '-'));
	fs.cpSync(pageDir, dir, { recursive: true });
	fix(dir);
	roots[name] = dir;
	return dir;
}
function findChromium() {
	if (process.env.CHROMIUM) return process.env.CHROMIUM;
	for (const dir of (process.env.PATH || '').split(':')) {
		for (const name of ['chromium', 'chromium-browser']) {
			const file = path.join(dir, name);
			if (fs.existsSync(file)) return file;
		}
	}
	return '/usr/bin/chromium';
}

// Wraps the canvas output before the page's own scripts run: every frame the
// page puts on its canvas is hashed (as above) and the last one is kept. The
// page's downloads are kept (name and blob) instead of being saved.
function watchFrames() {
	window.__frames = [];
	window.__last = null;
	window.__downloads = [];
	const blobs = new Map();
	const createURL = URL.createObjectURL;
	URL.createObjectURL = function (blob) {
		const url = createURL.apply(this, arguments);
		blobs.set(url, blob);
		return url;
	};
	const click = HTMLAnchorElement.prototype.click;
	HTMLAnchorElement.prototype.click = function () {
		if (!this.download) return click.apply(this, arguments);
		window.__downloads.push({ name: this.download, blob: blobs.get(this.href) });
	};
	const put = CanvasRenderingContext2D.prototype.putImageData;
	CanvasRenderingContext2D.prototype.putImageData = function (img) {
		if (this.canvas.id !== 'canvas') return put.apply(this, arguments); // not the picture shown
		const d = img.data;
		let h = 0x811c9dc5;
		for (let i = 0; i < d.length; i += 4) {
			h = Math.imul(h ^ d[i], 16777619);
			h = Math.imul(h ^ d[i + 1], 16777619);
			h = Math.imul(h ^ d[i + 2], 16777619);
		}
		if (window.__frames.length < 50000) window.__frames.push(h >>> 0);
		window.__last = d.slice();
		return put.apply(this, arguments);
	};
	// Every buffer of sound the page queues.
	window.__sounds = 0;
	const start = AudioBufferSourceNode.prototype.start;
	AudioBufferSourceNode.prototype.start = function () {
		window.__sounds++;
		return start.apply(this, arguments);
	};
}

(async () => {
	let passed = 0, failed = 0;
	const check = (name, ok, detail) => {
		ok ? passed++ : failed++;
		console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ` (${detail})` : ''}`);
	};

	// The title without input, the cave after the action key at frame 180,
	// the hall after its code typed on the code screen (see scripts/test-web).
	const titleRun = hashesOf(path.join(goldenDir, 'title'), 0, 199);
	const titlePrompt = titleRun[178]; // the credits and "PRESS RETURN" are up
	const cave = new Set(hashesOf(path.join(goldenDir, 'cave'), 200, 299));
	const hall = new Set(hashesOf(path.join(goldenDir, 'hall'), 300, 499));
	const firstCave = readFrame(path.join(goldenDir, 'cave', 'frame-000199.png'));
	const apart = !cave.has(titlePrompt) && ![...hall].some(h => cave.has(h) || titleRun.includes(h));
	check('the headless title, cave and hall frames differ from each other (the checks can tell them apart)', apart);

	// Ember: the colour found only on Ember (page columns 15..44) in page
	// rows 120..170 of the cave's first frame, the most of it. Its mean x is
	// looked for in screen rows 144..204 (page rows 120..170) of the last
	// frame the page showed.
	const colourAt = (d, x, y) => `${d[(y * 320 + x) * 4]},${d[(y * 320 + x) * 4 + 1]},${d[(y * 320 + x) * 4 + 2]}`;
	const onEmber = new Map(), elsewhere = new Set();
	for (let y = 120; y <= 170; y++) {
		for (let x = 0; x < 320; x++) {
			const c = colourAt(firstCave, x, y);
			if (x >= 15 && x < 45) onEmber.set(c, (onEmber.get(c) || 0) + 1);
			else elsewhere.add(c);
		}
	}
	const legs = [...onEmber].filter(([c]) => !elsewhere.has(c)).sort((x, y) => y[1] - x[1])[0][0].split(',').map(Number);
	const emberX = c => {
		const d = window.__last;
		let sum = 0, n = 0;
		for (let y = 144; y <= 204; y++) {
			for (let x = 0; x < 320; x++) {
				const i = (y * 320 + x) * 4;
				if (d[i] === c[0] && d[i + 1] === c[1] && d[i + 2] === c[2]) {
					sum += x;
					n++;
				}
			}
		}
		return n ? sum / n : -1;
	};

	roots.demo = pageDir;
	roots.tutorial = tutorialDir;
	const server = await serve();
	const base = `http://127.0.0.1:${server.address().port}`;
	const url = `${base}/demo/orv.html`;
	const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'orv-web-profile-'));
	const args = ['--headless', '--mute-audio', '--autoplay-policy=no-user-gesture-required', '--disable-gpu',
		'--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
	if (process.getuid && process.getuid() === 0) args.push('--no-sandbox'); // Chromium refuses to start as root otherwise
	// headless: false keeps puppeteer from adding a headless flag of its own to the explicit one.
	const browser = await puppeteer.launch({ executablePath: findChromium(), headless: false, userDataDir, args,
		protocolTimeout: 20000 });
	const errors = [];
	const lines = [];
	try {
		const page = await browser.newPage();
		await page.setViewport({ width: 800, height: 800 });
		page.on('pageerror', e => errors.push(`page error: ${e.message}`));
		page.on('console', m => {
			lines.push(m.text());
			if (m.type() === 'error') errors.push(`console error: ${m.text()}`);
		});
		await page.evaluateOnNewDocument(watchFrames);

		// Asks the page a question with a deadline: a page whose main thread
		// does not come back gives no answer, and the run says so.
		const ask = async (fn, arg, ms = 5000) => {
			const answer = await Promise.race([page.evaluate(fn, arg).then(v => ({ v })), sleep(ms).then(() => null)]);
			if (!answer) throw new Error(`the page did not answer within ${ms} ms: its main thread does not come back`);
			return answer.v;
		};
		const frameCount = () => ask(() => window.__frames.length);
		const framesSince = n => ask(k => window.__frames.slice(k), n);
		const key = async (k, holdMs = 150) => {
			await page.keyboard.down(k);
			await sleep(holdMs);
			await page.keyboard.up(k);
		};
		const waitFrames = async (n, ms) => {
			const end = Date.now() + ms;
			while ((await frameCount()) < n && Date.now() < end) await sleep(100);
			return frameCount();
		};
		// Waits until a frame of the set shows (after the n-th), at most ms.
		const waitFor = async (set, n, ms) => {
			const end = Date.now() + ms;
			do {
				if ((await framesSince(n)).some(h => set.has(h))) return true;
				await sleep(200);
			} while (Date.now() < end);
			return false;
		};
		const typeCode = async code => {
			await key(' ', 150);
			await sleep(600);
			for (const c of code) {
				await key(c, 80);
				await sleep(200);
			}
		};

		const t0 = Date.now();
		await page.goto(url, { waitUntil: 'load' });
		await waitFrames(190, 20000);
		const timing = await ask(() => Module.orvTiming);
		const webTitle = await framesSince(0);
		// The title follows the music's marks, which the browser's timers
		// deliver on its own clock: a frame drawn between two marks may fall
		// otherwise than headless. A few such frames are let through.
		const known = webTitle.slice(0, 170).filter(h => titleRun.includes(h));
		const strays = 170 - known.length;
		check('the page shows the title, whose frames come in the order of the headless ones',
			webTitle.length >= 190 && isSubsequence(dedupe(known), dedupe(titleRun)) && strays <= 4,
			`first frame ${timing.firstFrameMs.toFixed(0)} ms after navigation, ${webTitle.length} frames in ${((Date.now() - t0) / 1000).toFixed(1)} s, ${strays} of 170 not headless ones`);
		check('the title with its prompt equals the headless frame 178', webTitle.includes(titlePrompt));

		// The canvas: a whole multiple of 320 x 240 device pixels, drawn sharp,
		// at the largest factor that fits the window.
		const canvasScale = () => ask(() => {
			const c = document.getElementById('canvas');
			const box = c.getBoundingClientRect();
			const w = box.width * devicePixelRatio, h = box.height * devicePixelRatio;
			return { w, h, sharp: ['pixelated', 'crisp-edges'].includes(getComputedStyle(c).imageRendering) };
		});
		const small = await canvasScale();
		await page.setViewport({ width: 1400, height: 1000 });
		await sleep(300);
		const large = await canvasScale();
		await page.setViewport({ width: 800, height: 800 });
		check('on a desktop the touch controls stay hidden',
			await ask(() => getComputedStyle(document.getElementById('touch')).display === 'none'));
		check('the tab title and the heading are the game\'s name',
			(await ask(() => document.title + '|' + document.getElementById('heading').textContent)) ===
			'Ember and the Hollow Hill|Ember and the Hollow Hill');
		check('the canvas is scaled by the largest whole factor that fits, with sharp pixels',
			small.w === 640 && small.h === 480 && large.w === 960 && large.h === 720 && small.sharp,
			`${small.w}x${small.h} in 800x800, ${large.w}x${large.h} in 1400x1000`);

		// The title takes the key at once; it is pressed again until the cave
		// shows, as a press can fall before the page reads keys.
		let n = await frameCount();
		let inCave = false;
		for (let i = 0; i < 5 && !inCave; i++) {
			await key('Enter', 200);
			inCave = await waitFor(cave, n, 2000);
		}
		check('Return starts the cave, whose frames are headless cave frames', inCave);

		await sleep(500);
		const before = await ask(emberX, legs);
		// Not as far as the first drip, at x 100.
		await key('ArrowRight', 400);
		await sleep(200);
		const after = await ask(emberX, legs);
		check('holding the right arrow moves Ember to the right', before >= 0 && after > before + 15,
			`legs at x ${before.toFixed(1)}, then ${after.toFixed(1)}`);

		// Rewind: F4 held steps back through the cave's frames (with its
		// label over them); let go, the game plays on from the state shown,
		// with the frames that followed it the first time.
		await sleep(1500);
		const firstPass = await framesSince(n);
		const r0 = await frameCount();
		await page.keyboard.down('F4');
		await sleep(1000);
		const rewinding = await ask(() => Module._orv_shown());
		await page.keyboard.up('F4');
		await sleep(1500);
		const replay = (await framesSince(r0)).map(h => firstPass.lastIndexOf(h));
		// The frames played on: the first run of five of the first pass's.
		let k = 0;
		while (k < replay.length && !replay.slice(k, k + 5).every(i => i >= 0)) k++;
		let run = 0;
		while (k + run < replay.length && replay[k + run] >= 0 && (run === 0 || replay[k + run] >= replay[k + run - 1])) run++;
		const ranOn = k + run === replay.length || replay[k + run - 1] >= firstPass.length - 2;
		const back = k < replay.length ? firstPass.length - 1 - replay[k] : 0;
		check('F4 held rewinds the cave; let go, it plays on with the frames of the first pass',
			(rewinding & 2) !== 0 && back >= 10 && run >= 5 && ranOn && new Set(replay.slice(k, k + run)).size >= 5,
			`${back} frames back, then ${run} frames of the first pass in order, ${replay.length - k - run} new ones after`);

		n = await frameCount();
		await typeCode('hall');
		check('the code HALL on the code screen leads to the hall', await waitFor(hall, n, 8000));

		// Browser shortcuts stay the browser's: Ctrl+D (d: quick save) and
		// Ctrl+C (c: quick load) never reach the game.
		await sleep(1000);
		const linesBefore = lines.length;
		for (const k of ['d', 'c']) {
			await page.keyboard.down('Control');
			await key(k, 100);
			await page.keyboard.up('Control');
		}
		await sleep(600);
		const reached = lines.slice(linesBefore).filter(l => /state (to|from) slot/.test(l));
		check('Ctrl+D and Ctrl+C are left to the browser: the game neither saves nor loads', reached.length === 0,
			reached.join('; '));

		// Quick save, reload the page, quick load.
		const stored = await ask(() => Module.orvSavesStored);
		await key('d', 100);
		const end = Date.now() + 5000;
		while ((await ask(() => Module.orvSavesStored)) === stored && Date.now() < end) await sleep(100);
		const saved = lines.some(l => /Saved state to slot 0/.test(l));
		const savedBytes = Buffer.from(await ask(() => Array.from(FS.readFile(Module.orvSavePath + '/orv.s00'))));
		check('d saves the state and the page stores it', saved && (await ask(() => Module.orvSavesStored)) > stored,
			`${savedBytes.length} bytes`);

		await page.reload({ waitUntil: 'load' });
		await waitFrames(30, 10000);
		n = await frameCount();
		await key('c', 100);
		check('after a reload of the page, c loads the stored state back into the hall', await waitFor(hall, n, 4000));
		// The slot keeps the time of its save, which the menu's list shows.
		const savedAt = await ask(() => FS.stat(Module.orvSavePath + '/orv.s00').mtime.getTime() - performance.timeOrigin);
		check('a stored state keeps the time it was saved at across the reload', savedAt < 0, `${(-savedAt / 1000).toFixed(1)} s before the page loaded`);

		// The menu (F1) lists the slots with their pictures: slot 0's, stored
		// with its save before the reload, is the hall as it was saved (every
		// fourth pixel of every fourth row) in the slot's frame.
		const menuShown = async (bits, want, ms = 3000) => {
			const end = Date.now() + ms;
			while (((await ask(() => Module._orv_shown())) & bits) !== want && Date.now() < end) await sleep(50);
			return ((await ask(() => Module._orv_shown())) & bits) === want;
		};
		await sleep(500);
		await key('F1', 100);
		const menuByKey = await menuShown(1, 1);
		check('F1 opens the menu over the picture', menuByKey);
		for (const k of ['ArrowDown', 'ArrowDown', 'Enter']) {
			await key(k, 80);
			await sleep(150);
		}
		await sleep(400);
		const thumb = await ask(() => Array.from(window.__last));
		const thumbDiff = frame => {
			let bad = 0;
			for (let ty = 0; ty < 50; ty++) {
				for (let tx = 0; tx < 80; tx++) {
					const a = (ty * 4 * 320 + tx * 4) * 4, b = ((40 + ty) * 320 + 20 + tx) * 4;
					if (frame[a] !== thumb[b] || frame[a + 1] !== thumb[b + 1] || frame[a + 2] !== thumb[b + 2]) bad++;
				}
			}
			return bad;
		};
		const thumbBad = Math.min(...frameFiles(path.join(goldenDir, 'hall'), 300, 499).map(f => thumbDiff(readFrame(f.file))));
		const storedThumb = await ask(async () => {
			const d = await new Promise(r => {
				const q = indexedDB.open('orv');
				q.onsuccess = () => r(q.result);
			});
			return new Promise(r => {
				const g = d.transaction('files').objectStore('files').get('saves/' + Module.orvGame.slug + '/orv.s00.png');
				g.onsuccess = () => r(g.result ? g.result.data.length : 0);
			});
		});
		check('the menu\'s slot list shows slot 0 with the picture saved with it, kept in the browser\'s store',
			thumbBad === 0 && storedThumb > 0, `${thumbBad} of 4000 pixels differ; orv.s00.png stored: ${storedThumb} bytes`);
		await key('Escape', 80);
		await sleep(150);
		await key('F1', 80);
		check('Escape goes back and F1 closes the menu; the game plays on', await menuShown(1, 0) &&
			!(await ask(() => Module.orvEnded)));
		// The options live in orv.cfg beside the saves, and go to the store
		// without a save: F5 turns the sound down a step.
		const storedText = name => ask(async k => {
			const d = await new Promise(r => {
				const q = indexedDB.open('orv');
				q.onsuccess = () => r(q.result);
			});
			return new Promise(r => {
				const g = d.transaction('files').objectStore('files').get('saves/' + Module.orvGame.slug + '/' + k);
				g.onsuccess = () => r(g.result ? new TextDecoder().decode(g.result.data) : '');
			});
		}, name);
		const volumeBefore = (/^volume = (\d+)$/m.exec(await storedText('orv.cfg')) || [])[1];
		await key('F5', 80);
		let volumeAfter;
		for (const end = Date.now() + 4000; Date.now() < end; await sleep(200)) {
			volumeAfter = (/^volume = (\d+)$/m.exec(await storedText('orv.cfg')) || [])[1];
			if (volumeAfter !== volumeBefore) break;
		}
		check('orv.cfg is kept in the browser\'s store, and a changed option reaches it without a save',
			volumeAfter !== undefined && +volumeAfter === (volumeBefore === undefined ? 100 : +volumeBefore) - 10,
			`volume ${volumeBefore} before F5, ${volumeAfter} after`);
		await key('F6', 80);

		// The same bytes load natively.
		const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orv-web-state-'));
		fs.writeFileSync(path.join(dir, 'orv.s00'), savedBytes);
		fs.writeFileSync(path.join(dir, 'load.txt'), '5 load\n');
		const native = childProcess.spawnSync(orvkit, ['play', gameDir, '--frames', '40', '--savepath', dir,
			'--input', path.join(dir, 'load.txt'), '--png-dir', path.join(dir, 'frames')], { encoding: 'utf8' });
		const nativeHall = frameFiles(path.join(dir, 'frames'), 10, 39).some(f => hall.has(screenHash(readFrame(f.file))));
		check('the state saved in the browser loads natively into the hall',
			native.status === 0 && /Loaded state from slot 0/.test(native.stdout + native.stderr) && nativeHall);

		// Its bytes are those the native interpreter writes for that state:
		// the system's zlib, which the native build links, compresses the
		// same image to the same file (gzwrite's settings: level 6, a gzip
		// header without name or time).
		const recompress = 'import sys, zlib, gzip\n' +
			'raw = gzip.decompress(sys.stdin.buffer.read())\n' +
			'c = zlib.compressobj(6, zlib.DEFLATED, 31, 8, zlib.Z_DEFAULT_STRATEGY)\n' +
			'sys.stdout.buffer.write(c.compress(raw) + c.flush())\n';
		// Debian's own python3 uses the system's zlib.
		const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
		const again = childProcess.spawnSync(python, ['-c', recompress], { input: savedBytes });
		check('the state file holds the bytes the native zlib writes for it',
			again.status === 0 && Buffer.compare(again.stdout, savedBytes) === 0,
			again.status === 0 ? `${again.stdout.length} and ${savedBytes.length} bytes` : String(again.stderr || again.error));

		// Export: a zip of the state files that an unzip tool reads back.
		const zipped = Buffer.from(await ask(async () => Array.from(new Uint8Array(await Module.orvSavesZip().arrayBuffer()))));
		const unzip = childProcess.spawnSync(python, ['-c', 'import sys, io, zipfile\n' +
			'z = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))\n' +
			'sys.stdout.buffer.write(z.read("orv.s00"))\n'], { input: zipped });
		check('"Export saves" gives a zip holding the state file',
			unzip.status === 0 && Buffer.compare(unzip.stdout, savedBytes) === 0, `${zipped.length} bytes`);

		// Import: a state saved natively, taken in as a file, loads in the browser.
		const nativeState = Array.from(fs.readFileSync(path.join(goldenDir, 'hall.s00')));
		await ask(bytes => Module.orvImportSaves([new File([new Uint8Array(bytes)], 'orv.s00')]), nativeState);
		await page.goto(url, { waitUntil: 'load' });
		await waitFrames(30, 10000);
		n = await frameCount();
		await key('c', 100);
		check('a state saved natively loads in the browser into the hall', await waitFor(hall, n, 4000));

		// F12 downloads the picture shown as a PNG; F9 twice, the recording.
		const downloads = () => ask(() => window.__downloads.map(d => d.name));
		const downloaded = async name => {
			const end = Date.now() + 4000;
			while (!(await downloads()).includes(name) && Date.now() < end) await sleep(100);
			return Buffer.from(await ask(async k => {
				const d = window.__downloads.find(x => x.name === k);
				return d && d.blob ? Array.from(new Uint8Array(await d.blob.arrayBuffer())) : [];
			}, name));
		};
		await sleep(2500); // the load's message has gone: the canvas shows the page alone
		n = await frameCount();
		await key('F12', 100);
		const shotBytes = await downloaded('orv-shot-0001.png');
		await sleep(300);
		let shot = null;
		try {
			shot = PNG.sync.read(shotBytes);
		} catch (e) {
			shot = null;
		}
		const shownNow = new Set(await framesSince(Math.max(0, n - 1)));
		check('F12 downloads orv-shot-0001.png, a 320x200 PNG of a picture the page showed',
			shot !== null && shot.width === 320 && shot.height === 200 && shownNow.has(screenHash(shot.data)) &&
			!lines.some(l => /Unable to write the screenshot/.test(l)),
			`${shotBytes.length} bytes, ${shot ? `${shot.width}x${shot.height}` : 'not a PNG'}; downloads: ${(await downloads()).join(', ')}`);
		await key('F9', 100);
		await sleep(1000);
		await key('F9', 100);
		const recording = (await downloaded('orv.r00')).toString('latin1');
		const recordingState = await downloaded('orv.r00.state');
		const header = /^# orvkit play \/game --savepath \/orv\/saves\/\S+ --state \S+\/orv\.r00\.state --input \S+\/orv\.r00 --seed \d+\n/;
		check('F9 twice downloads the recording orv.r00, with its header line, and the state it starts from',
			header.test(recording) && recordingState.length > 0 && recordingState[0] === 0x1f && recordingState[1] === 0x8b,
			`${JSON.stringify(recording.split('\n')[0])}, ${recordingState.length} bytes of state`);

		// The engine's download, built for size.
		const wasmBytes = fs.statSync(path.join(pageDir, 'orv.wasm')).size;
		check('orv.wasm is at most 200 KB', wasmBytes <= 200000, `${wasmBytes} bytes`);

		// The page's own timing of the hall at its normal pace (over the last whole second).
		await sleep(2100);
		const busy = await ask(() => Module.orvTiming);
		console.log(`page timing in the hall: ${busy.fps.toFixed(1)} frames/s; a frame: ${busy.busyMsPerFrame.toFixed(2)} ms in the engine, ` +
			`${busy.mainThreadMsPerFrame.toFixed(2)} ms of the browser's main thread (with this test's frame hashing)`);
		check('the page reports the engine\'s and the browser\'s main-thread time a frame',
			busy.busyMsPerFrame > 0 && busy.mainThreadMsPerFrame > 0 && /ms of main thread/.test(await ask(() => document.getElementById('timing').textContent)));

		// The sound button stops the sound output and starts it again.
		const sounds = () => ask(() => window.__sounds);
		const label = () => ask(() => document.getElementById('sound').textContent);
		const s0 = await sounds();
		await page.click('#sound');
		await sleep(300);
		const s1 = await sounds();
		const off = await label();
		await sleep(1000);
		const s2 = await sounds();
		await page.click('#sound');
		await sleep(1000);
		const s3 = await sounds();
		check('the page queues sound; its button switches it off and on', s0 > 0 && s2 - s1 <= 1 && s3 - s2 >= 10 &&
			off === 'Sound: off' && (await label()) === 'Sound: on',
			`${s0} buffers queued, ${s2 - s1} in 1 s off, ${s3 - s2} in 1 s on`);

		// Pause holds the picture while the page goes on answering (after its
		// message, which goes away 2 s after the key).
		await sleep(500);
		await key('p', 100);
		await sleep(2500);
		const p0 = await frameCount();
		await sleep(1500);
		const p1 = await frameCount();
		await key('p', 100);
		await sleep(1000);
		const p2 = await frameCount();
		check('p pauses the hall and p again resumes it, the page answering all along', p1 === p0 && p2 > p1 + 10,
			`${p1 - p0} frames in 1.5 s of pause, ${p2 - p1} in the second after`);

		// Fast mode: no frame wait, and still the page answers and takes keys.
		await key('e', 100);
		await sleep(500);
		const f0 = await frameCount();
		await sleep(1000);
		const f1 = await frameCount();
		await key('e', 100);
		await sleep(500);
		const f2 = await frameCount();
		await sleep(1000);
		const f3 = await frameCount();
		check('fast mode runs faster than 25 frames a second and leaves the page answering; e again ends it',
			f1 - f0 > 40 && f3 - f2 < 35, `${f1 - f0} frames in 1 s of fast mode, ${f3 - f2} after`);

		// A hidden tab holds the game and suspends the sound; shown again, it plays on.
		const setHidden = hidden => ask(h => {
			Object.defineProperty(document, 'hidden', { value: h, configurable: true });
			Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
			document.dispatchEvent(new Event('visibilitychange'));
		}, hidden);
		await setHidden(true);
		await sleep(400);
		const h0 = await frameCount();
		await sleep(1000);
		const h1 = await frameCount();
		const hiddenSound = await ask(() => SDL.audioContext.state);
		await setHidden(false);
		await sleep(1000);
		const h2 = await frameCount();
		check('a hidden tab pauses and mutes the game, which plays on when shown',
			h1 === h0 && hiddenSound === 'suspended' && h2 > h1 + 10 && (await ask(() => SDL.audioContext.state)) === 'running',
			`${h1 - h0} frames while hidden, sound ${hiddenSound}; ${h2 - h1} frames after`);

		// A gamepad (the browser's standard layout): the pad's right button walks.
		await page.goto(url, { waitUntil: 'load' });
		await waitFrames(190, 20000);
		n = await frameCount();
		for (let i = 0; i < 5 && !(await waitFor(cave, n, 1500)); i++) await key('Enter', 200);
		await sleep(500);
		const pad = pressed => ask(list => {
			const buttons = Array.from({ length: 17 }, (_, i) => ({ pressed: list.includes(i), value: list.includes(i) ? 1 : 0 }));
			navigator.getGamepads = () => [{ index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0], buttons }];
		}, pressed);
		const padBefore = await ask(emberX, legs);
		await pad([15]);
		await sleep(450);
		await pad([]);
		await sleep(200);
		const padAfter = await ask(emberX, legs);
		check('the gamepad\'s pad walks Ember to the right', padBefore >= 0 && padAfter > padBefore + 15,
			`legs at x ${padBefore.toFixed(1)}, then ${padAfter.toFixed(1)}`);
		// Its centre button opens and closes the menu; a left shoulder button
		// held rewinds.
		await pad([16]);
		const padMenu = await menuShown(1, 1);
		await pad([]);
		await sleep(200);
		await pad([16]);
		const padClosed = await menuShown(1, 0);
		await pad([]);
		await sleep(200);
		await pad([4]);
		const padRewind = await menuShown(2, 2);
		await pad([]);
		check('the gamepad\'s centre button opens and closes the menu; its left shoulder button rewinds',
			padMenu && padClosed && padRewind && await menuShown(2, 0), `menu ${padMenu}, closed ${padClosed}, rewind ${padRewind}`);

		// A game folder of the player's own: the page stores the files a game
		// uses, under the name in its name.txt, and plays them from ?game=SLUG
		// (here the demo's files again, named anew, beside a file no game uses).
		const files = fs.readdirSync(gameDir).filter(name => name !== 'name.txt')
			.map(name => ({ name, bytes: Array.from(fs.readFileSync(path.join(gameDir, name))) }));
		files.push({ name: 'name.txt', bytes: Array.from(Buffer.from('My Own Game\n')) });
		files.push({ name: 'notes.doc', bytes: [1, 2, 3] });
		const slug = await ask(list => Module.orvOpenGameDir(list.map(f => new File([new Uint8Array(f.bytes)], f.name))), files);
		await page.goto(`${url}?game=${slug}`, { waitUntil: 'load' });
		await waitFrames(100, 15000);
		const own = await ask(() => ({ title: document.title, game: Module.orvGame.slug, stored: Object.keys(Module.orvGame.files).sort(),
			frames: window.__frames.slice(0, 100) }));
		check('a game folder is stored under its own name with only the files a game uses, and played from ?game=',
			slug === 'My_Own_Game' && own.title === 'My Own Game' && own.game === slug &&
			own.stored.join(' ') === 'bank01 bank02 bank03 memlist.bin name.txt texts.txt' &&
			own.frames.length === 100 && isSubsequence(dedupe(own.frames), dedupe(titleRun)),
			`${slug}, "${own.title}", ${own.stored.join(' ')}`);
		const tooBig = await ask(() => Module.orvOpenGameDir([new File(['x'], 'memlist.bin'),
			new File([new Uint8Array(17 * 1024 * 1024)], 'bank01')]).then(() => 'stored', e => e.message));
		check('a folder whose game files pass 16 MB is refused, in words', /more than the 16 MB/.test(tooBig), tooBig);

		await key('Escape', 100);
		const quitEnd = Date.now() + 3000;
		while (!(await ask(() => Module.orvEnded)) && Date.now() < quitEnd) await sleep(100);
		check('Escape ends the game', await ask(() => Module.orvEnded));
	} catch (e) {
		check('the run went to its end', false, String(e && e.message ? e.message : e));
	}
	check('no error in the console or the page', errors.length === 0, errors.slice(0, 5).join('; '));

	// Each check below runs in a fresh browser context: storage of its own.
	const fresh = async prepare => {
		const context = await browser.createBrowserContext();
		const p = await context.newPage();
		await p.setViewport({ width: 800, height: 800 });
		await p.evaluateOnNewDocument(watchFrames);
		if (prepare) await p.evaluateOnNewDocument(prepare);
		return { context, p };
	};
	const pageWords = p => p.evaluate(() => ({ status: document.getElementById('status').textContent,
		problems: document.getElementById('problems').textContent, frames: window.__frames.length }));
	const waitSaved = async (p, before) => {
		const end = Date.now() + 5000;
		while ((await p.evaluate(() => Module.orvSavesStored)) === before && Date.now() < end) await sleep(100);
	};

	// Two tabs saving to different slots keep both.
	try {
		const { context, p: a } = await fresh();
		const b = await context.newPage();
		await b.evaluateOnNewDocument(watchFrames);
		await Promise.all([a.goto(url, { waitUntil: 'load' }), b.goto(url, { waitUntil: 'load' })]);
		await sleep(1500);
		await a.bringToFront();
		await a.keyboard.press('d');
		await waitSaved(a, 0);
		await b.bringToFront();
		await b.keyboard.press('F3');
		await sleep(300);
		await b.keyboard.press('d');
		await waitSaved(b, 0);
		await sleep(500);
		const seenByA = Object.keys(await a.evaluate(() => Module.orvListSaves())).sort().join(' ');
		await a.bringToFront();
		await a.reload({ waitUntil: 'load' });
		await sleep(1500);
		const afterReload = Object.keys(await a.evaluate(() => Module.orvListSaves())).sort().join(' ');
		// Each slot with its picture for the menu.
		const both = 'orv.s00 orv.s00.png orv.s01 orv.s01.png';
		check('two tabs saving to different slots keep both (and each tab sees the other\'s)',
			seenByA === both && afterReload === both, `tab A sees ${seenByA}; after a reload ${afterReload}`);
		await context.close();
	} catch (e) {
		check('the two tabs ran to their end', false, String(e && e.message ? e.message : e));
	}

	// Every failure is shown on the page in words, and stays.
	brokenCopy('nowasmfile', d => fs.rmSync(path.join(d, 'orv.wasm')));
	brokenCopy('nogamefile', d => fs.rmSync(path.join(d, 'game', 'bank02')));
	brokenCopy('brokengame', d => fs.writeFileSync(path.join(d, 'game', 'memlist.bin'), 'x'));
	const refuseStore = () => {
		indexedDB.open = () => {
			throw new DOMException('access to the database was denied', 'SecurityError');
		};
	};
	const failures = [
		['no WebAssembly', 'demo', () => { delete window.WebAssembly; }, /cannot run WebAssembly/, true],
		['orv.wasm missing', 'nowasmfile', null, /orv\.wasm\) is missing/, true],
		['a game file missing', 'nogamefile', null, /bank02 is missing/, true],
		['a broken game', 'brokengame', null, /The game stopped: Resource::readEntries\(\) 'memlist\.bin' ends before/, true],
		['storage refused', 'demo', refuseStore, /refuses to store files \(access to the database was denied\)/, false],
		['a game this browser does not have', 'demo?game=nosuch', null, /no game called "nosuch"/, false],
	];
	for (const [what, where, prepare, words, stops] of failures) {
		try {
			const { context, p } = await fresh(prepare);
			const [root, query] = where.split('?');
			await p.goto(`${base}/${root}/orv.html${query ? '?' + query : ''}`, { waitUntil: 'load' });
			// Until the words show (and, for a page that plays on, 20 frames),
			// then a little longer: what is shown must stay.
			const end = Date.now() + 6000;
			let w;
			do {
				await sleep(200);
				w = await pageWords(p);
			} while (!(words.test(w.status + ' ' + w.problems) && (stops || w.frames > 20)) && Date.now() < end);
			await sleep(500);
			w = await pageWords(p);
			const text = w.status + ' ' + w.problems;
			check(`${what}: the page says so${stops ? ' and stays stopped' : ' and plays on'}`, words.test(text) &&
				(stops ? !/Playing/.test(w.status) && w.frames === 0 : w.frames > 20), `"${text.trim()}", ${w.frames} frames`);
			if (what === 'storage refused') {
				await p.keyboard.press('d');
				await sleep(800);
				const after = await pageWords(p);
				check('a save without storage says it lasts only while the page is open',
					/orv\.s00 kept only until this page closes/.test(after.problems), after.problems);
			}
			await context.close();
		} catch (e) {
			check(`${what}: the check ran`, false, String(e && e.message ? e.message : e));
		}
	}
	try {
		const { context, p } = await fresh();
		await p.goto(url, { waitUntil: 'load' });
		await sleep(1500);
		await p.evaluate(() => {
			IDBObjectStore.prototype.put = function () {
				throw new DOMException('the quota has been exceeded', 'QuotaExceededError');
			};
		});
		await p.keyboard.press('d');
		await sleep(1000);
		const w = await pageWords(p);
		check('a save the browser refuses to store is shown in words',
			/The state could not be stored in this browser \(the quota has been exceeded\)/.test(w.problems) &&
			!/State saved/.test(w.status), `"${w.status}", "${w.problems}"`);
		await context.close();
	} catch (e) {
		check('the failed save check ran', false, String(e && e.message ? e.message : e));
	}
	try {
		const { context, p } = await fresh();
		await p.setJavaScriptEnabled(false);
		await p.goto(url, { waitUntil: 'load' });
		const shown = await p.evaluate(() => {
			const el = document.querySelector('noscript p'); // an element only when scripts are off
			return el ? el.textContent : '';
		});
		check('with scripts off the page says why it cannot play', /scripts, which are switched off/.test(shown), shown.slice(0, 60));
		await context.close();
	} catch (e) {
		check('the scripts-off check ran', false, String(e && e.message ? e.message : e));
	}

	// The page orvkit export-web wrote for the tutorial's game (from its zip):
	// its name as title and heading, and Return reaching the game (the lamp
	// lit, as the headless run shows it).
	try {
		const lamp = hashesOf(path.join(goldenDir, 'tutorial'), 0, 19);
		const { context, p } = await fresh();
		await p.goto(`${base}/tutorial/`, { waitUntil: 'load' });
		await sleep(1500);
		const dark = await p.evaluate(() => window.__frames.slice(-1)[0]);
		await p.keyboard.down('Enter');
		await sleep(800);
		const lit = await p.evaluate(() => window.__frames.slice(-1)[0]);
		await p.keyboard.up('Enter');
		const names = await p.evaluate(() => [document.title, document.getElementById('heading').textContent]);
		check('the exported tutorial page plays its game under its name, and Return reaches it',
			names[0] === 'mygame' && names[1] === 'mygame' && dark === lamp[0] && lit === lamp[lamp.length - 1] && dark !== lit,
			`title "${names[0]}", heading "${names[1]}", frames ${dark} then ${lit}, headless ${lamp[0]} then ${lamp[lamp.length - 1]}`);
		await context.close();
	} catch (e) {
		check('the tutorial page check ran', false, String(e && e.message ? e.message : e));
	}
	await browser.close().catch(() => {});

	// A phone (390 x 844, three device pixels to the CSS pixel, a touch
	// screen), in a browser that starts sound only after a gesture.
	const phoneProfile = fs.mkdtempSync(path.join(os.tmpdir(), 'orv-web-phone-'));
	const phone = await puppeteer.launch({ executablePath: findChromium(), headless: false, userDataDir: phoneProfile,
		args: args.filter(a => !/autoplay/.test(a)).concat('--autoplay-policy=document-user-activation-required'), protocolTimeout: 20000 });
	try {
		const p = await phone.newPage();
		await p.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
		await p.evaluateOnNewDocument(watchFrames);
		// The browser's rule for sound, kept whatever this headless browser's
		// own policy: a context starts suspended, and resumes only while the
		// page has a user activation (a tap's end, a click, a key; not the
		// start of a touch).
		await p.evaluateOnNewDocument(() => {
			const Real = window.AudioContext;
			window.AudioContext = function () {
				const ctx = new Real();
				ctx.suspend();
				const resume = ctx.resume.bind(ctx);
				ctx.resume = () => (navigator.userActivation.isActive ? resume()
					: Promise.reject(new DOMException('no user activation', 'NotAllowedError')));
				return ctx;
			};
		});
		await p.goto(url, { waitUntil: 'load' });
		// The player's orv.cfg takes the left arrow and F1 from their
		// commands: the touch controls give their commands all the same.
		await p.waitForFunction(() => Module.orvGame, { timeout: 20000 });
		await p.evaluate(() => new Promise((resolve, reject) => {
			const q = indexedDB.open('orv');
			q.onsuccess = () => {
				const tx = q.result.transaction('files', 'readwrite');
				tx.objectStore('files').put({ data: new TextEncoder().encode('key_right = Right, Left\nkey_pause = p, F1\nkey_menu = F2\n'),
					time: Date.now() }, 'saves/' + Module.orvGame.slug + '/orv.cfg');
				tx.oncomplete = resolve;
				tx.onerror = () => reject(tx.error);
			};
		}));
		await p.goto(url, { waitUntil: 'load' });
		const cdp = await p.target().createCDPSession();
		const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
		const centre = sel => p.evaluate(s => {
			const r = document.querySelector(s).getBoundingClientRect();
			return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width };
		}, sel);
		const tap = async (sel, ms = 150) => {
			const c = await centre(sel);
			const point = { x: c.x, y: c.y, id: 1 };
			await touch('touchStart', [point]);
			await sleep(ms);
			await touch('touchEnd', [point]);
		};
		const layout = () => p.evaluate(() => {
			const box = s => {
				const r = document.querySelector(s).getBoundingClientRect();
				return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
			};
			const c = box('#canvas');
			return { w: Math.round(c.width * devicePixelRatio), h: Math.round(c.height * devicePixelRatio), css: `${c.width.toFixed(0)}x${c.height.toFixed(0)}`,
				shown: getComputedStyle(document.getElementById('touch')).display !== 'none',
				pad: box('#dpad'), buttons: box('#buttons'), canvas: c };
		});
		// The title takes the button at once.
		await p.waitForFunction(() => window.__frames.length >= 30, { timeout: 20000 });
		const soundBefore = await p.evaluate(() => SDL.audioContext ? SDL.audioContext.state : 'none');
		await tap('#canvas');
		await sleep(300);
		const soundAfter = await p.evaluate(() => SDL.audioContext ? SDL.audioContext.state : 'none');
		check('on a phone the first tap starts the sound', soundBefore === 'suspended' && soundAfter === 'running',
			`${soundBefore} before the tap, ${soundAfter} after`);
		const portrait = await layout();
		check('portrait: the touch controls show under a canvas of a whole factor',
			portrait.shown && portrait.w === 960 && portrait.h === 720 && portrait.pad.top >= portrait.canvas.bottom,
			`canvas ${portrait.w}x${portrait.h} device pixels (${portrait.css} CSS), controls ${portrait.shown ? 'shown' : 'hidden'}, pad top ${portrait.pad.top.toFixed(0)}, canvas bottom ${portrait.canvas.bottom.toFixed(0)}`);
		const m = await p.evaluate(() => window.__frames.length);
		let started = false;
		for (let i = 0; i < 5 && !started; i++) {
			await tap('#buttons .action', 200);
			await sleep(1500);
			started = (await p.evaluate(k => window.__frames.slice(k), m)).some(h => cave.has(h));
		}
		check('the Action button starts the cave', started);
		await sleep(500);
		const x0 = await p.evaluate(emberX, legs);
		const pad = await centre('#dpad');
		const right = { x: pad.x + pad.w * 0.35, y: pad.y, id: 1 };
		const action = await centre('#buttons .action');
		await p.evaluate(() => {
			window.__keys = [];
			const send = Module.orvCommand;
			Module.orvCommand = (name, down) => {
				window.__keys.push((down ? '+' : '-') + name);
				send(name, down);
			};
		});
		await touch('touchStart', [right]);
		await sleep(450);
		const x1 = await p.evaluate(emberX, legs);
		// The protocol's touchStart carries every finger down, touchEnd the ones lifted.
		const second = { x: action.x, y: action.y, id: 2 };
		await touch('touchStart', [right, second]);
		await sleep(200);
		await touch('touchEnd', [second]);
		await sleep(200);
		const keysHeld = (await p.evaluate(() => window.__keys)).join(' ');
		await touch('touchEnd', [right]);
		await sleep(100);
		const keys = (await p.evaluate(() => window.__keys)).join(' ');
		check('a finger on the pad walks Ember right; a second finger on Action comes and goes while it holds',
			x0 >= 0 && x1 > x0 + 15 && keysHeld === '+right +action -action' && keys === '+right +action -action -right',
			`legs at x ${x0.toFixed(1)}, then ${x1.toFixed(1)}; commands ${keys}`);
		// The pad's left walks left, though orv.cfg binds the left arrow to right.
		await sleep(300);
		const x2 = await p.evaluate(emberX, legs);
		const left = { x: pad.x - pad.w * 0.35, y: pad.y, id: 1 };
		await touch('touchStart', [left]);
		await sleep(450);
		const x3 = await p.evaluate(emberX, legs);
		await touch('touchEnd', [left]);
		check('with the left arrow bound to right in orv.cfg, the pad\'s left still walks Ember left',
			x2 >= 0 && x3 >= 0 && x3 < x2 - 15, `legs at x ${x2.toFixed(1)}, then ${x3.toFixed(1)}`);
		await p.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true });
		await sleep(500);
		const land = await layout();
		check('landscape: the pad and the buttons stand either side of a larger canvas',
			land.shown && land.w === 1280 && land.h === 960 && land.pad.right <= land.canvas.left && land.buttons.left >= land.canvas.right,
			`canvas ${land.w}x${land.h} device pixels (${land.css} CSS), pad ${land.pad.left.toFixed(0)}-${land.pad.right.toFixed(0)}, canvas ${land.canvas.left.toFixed(0)}-${land.canvas.right.toFixed(0)}, buttons from ${land.buttons.left.toFixed(0)}`);
		// The Menu button opens the menu; a tap on its Resume entry (the
		// canvas's pixels 100-220 across, 70-84 down) closes it. The Rewind
		// button held rewinds.
		const shown = () => p.evaluate(() => Module._orv_shown());
		const until = async (bits, want, ms = 3000) => {
			const end = Date.now() + ms;
			while (((await shown()) & bits) !== want && Date.now() < end) await sleep(50);
			return ((await shown()) & bits) === want;
		};
		const inView = b => b.left >= 0 && b.top >= 0 && b.right <= 844 && b.bottom <= 390 && b.width > 30;
		const menuBox = await p.evaluate(() => {
			const r = document.querySelector('#buttons .menu').getBoundingClientRect();
			return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width };
		});
		await tap('#buttons .menu');
		const opened = await until(1, 1);
		const resume = { x: land.canvas.left + 160 * land.canvas.width / 320, y: land.canvas.top + 77 * land.canvas.height / 240, id: 1 };
		await touch('touchStart', [resume]);
		await sleep(100);
		await touch('touchEnd', [resume]);
		const closed = await until(1, 0);
		check('landscape: the Menu button opens the menu (F1 bound to pause, the menu to F2), a tap on Resume closes it',
			inView(menuBox) && opened && closed, `menu button at ${menuBox.left.toFixed(0)},${menuBox.top.toFixed(0)}; opened ${opened}, closed ${closed}`);
		const rw = await centre('#buttons .rewind');
		await touch('touchStart', [{ x: rw.x, y: rw.y, id: 1 }]);
		const rewound = await until(2, 2);
		await touch('touchEnd', [{ x: rw.x, y: rw.y, id: 1 }]);
		check('the Rewind button held rewinds, and the game plays on once it is let go', rewound && await until(2, 0));
		await p.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
		await sleep(500);
		const upright = await layout();
		const menuUp = await p.evaluate(() => {
			const r = document.querySelector('#buttons .menu').getBoundingClientRect();
			return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width };
		});
		await tap('#buttons .menu');
		const openedUp = await until(1, 1);
		await tap('#buttons .menu');
		check('portrait: the Menu button shows under the canvas and opens and closes the menu',
			menuUp.top >= upright.canvas.bottom && menuUp.bottom <= 844 && openedUp && await until(1, 0),
			`menu button ${menuUp.left.toFixed(0)},${menuUp.top.toFixed(0)}, canvas ${upright.w}x${upright.h}`);
	} catch (e) {
		check('the phone run went to its end', false, String(e && e.message ? e.message : e));
	}
	await phone.close().catch(() => {});
	fs.rmSync(phoneProfile, { recursive: true, force: true });
	for (const name of ['nowasmfile', 'nogamefile', 'brokengame']) fs.rmSync(roots[name], { recursive: true, force: true });
	server.close();
	fs.rmSync(userDataDir, { recursive: true, force: true });
	console.log(`${passed} passed, ${failed} failed`);
	process.exit(failed ? 1 : 0);
})();
