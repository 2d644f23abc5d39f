// Plays the web build in headless Chromium as a player would and checks what
// it shows against the headless interpreter's frames of the same moments.
// usage: node web_test.js PAGE_DIR GOLDEN_DIR ORVKIT GAME_DIR
//   PAGE_DIR    orv.html, orv.js, orv.wasm, orv.data (scripts/build-web)
//   GOLDEN_DIR  title/, cave/, hall/: frame-NNNNNN.png of `orvkit play`
//               runs (scripts/test-web makes them), and hall.s00, a state
//               saved natively in the hall
//   ORVKIT      the native toolkit, which loads the state the browser saved
//   GAME_DIR    the demo game directory it loads it into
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

const [pageDir, goldenDir, orvkit, gameDir] = process.argv.slice(2);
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
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
function serve(dir) {
	const server = http.createServer((req, res) => {
		const name = path.basename(decodeURIComponent(req.url.split('?')[0])) || 'orv.html';
		const file = path.join(dir, name);
		if (!fs.existsSync(file)) {
			res.writeHead(404);
			res.end();
			return;
		}
		res.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream' });
		fs.createReadStream(file).pipe(res);
	});
	return new Promise(r => server.listen(0, '127.0.0.1', () => r(server)));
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
// page puts on the canvas is hashed (as above) and the last one is kept.
function watchFrames() {
	window.__frames = [];
	window.__last = null;
	const put = CanvasRenderingContext2D.prototype.putImageData;
	CanvasRenderingContext2D.prototype.putImageData = function (img) {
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

	// Ember's legs: the colour under x 27 of page row 160 in the cave's first
	// frame. Their mean x is looked for in screen rows 180..204 (page rows
	// 150..170) of the last frame the page showed.
	const k = (160 * 320 + 27) * 4;
	const legs = [firstCave[k], firstCave[k + 1], firstCave[k + 2]];
	const emberX = c => {
		const d = window.__last;
		let sum = 0, n = 0;
		for (let y = 180; y <= 204; y++) {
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

	const server = await serve(pageDir);
	const url = `http://127.0.0.1:${server.address().port}/orv.html`;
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
		check('the page shows the title, whose frames come in the order of the headless ones',
			webTitle.length >= 190 && isSubsequence(dedupe(webTitle.slice(0, 170)), dedupe(titleRun)),
			`first frame ${timing.firstFrameMs.toFixed(0)} ms after navigation, ${webTitle.length} frames in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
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
		check('holding the right arrow moves Ember to the right', before >= 0 && after > before + 20,
			`legs at x ${before.toFixed(1)}, then ${after.toFixed(1)}`);

		n = await frameCount();
		await typeCode('hall');
		check('the code HALL on the code screen leads to the hall', await waitFor(hall, n, 8000));

		// Quick save, reload the page, quick load.
		await sleep(1000);
		const stored = await ask(() => Module.orvSavesStored);
		await key('d', 100);
		const end = Date.now() + 5000;
		while ((await ask(() => Module.orvSavesStored)) === stored && Date.now() < end) await sleep(100);
		const saved = lines.some(l => /Saved state to slot 0/.test(l));
		const savedBytes = Buffer.from(await ask(() => Array.from(FS.readFile('/orv/saves/demo/orv.s00'))));
		check('d saves the state and the page stores it', saved && (await ask(() => Module.orvSavesStored)) > stored,
			`${savedBytes.length} bytes`);

		await page.reload({ waitUntil: 'load' });
		await waitFrames(30, 10000);
		n = await frameCount();
		await key('c', 100);
		check('after a reload of the page, c loads the stored state back into the hall', await waitFor(hall, n, 4000));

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

		// And a state saved natively loads in the browser.
		const nativeState = Array.from(fs.readFileSync(path.join(goldenDir, 'hall.s00')));
		await ask(bytes => new Promise((resolve, reject) => {
			FS.writeFile('/orv/saves/demo/orv.s00', new Uint8Array(bytes));
			FS.syncfs(false, err => (err ? reject(err) : resolve()));
		}), nativeState);
		await page.goto(url, { waitUntil: 'load' });
		await waitFrames(30, 10000);
		n = await frameCount();
		await key('c', 100);
		check('a state saved natively loads in the browser into the hall', await waitFor(hall, n, 4000));

		// The page's own timing of the hall at its normal pace (over the last whole second).
		await sleep(2100);
		const busy = await ask(() => Module.orvTiming);
		console.log(`page timing in the hall: ${busy.fps.toFixed(1)} frames/s, ${busy.busyMsPerFrame.toFixed(2)} ms of main thread a frame (with this test's frame hashing)`);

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

		// A game directory of the player's own: the page stores the files,
		// reloads as ?game=NAME and plays them (here the demo's files again).
		const files = fs.readdirSync(gameDir).map(name => ({ name, bytes: Array.from(fs.readFileSync(path.join(gameDir, name))) }));
		await Promise.all([page.waitForNavigation({ waitUntil: 'load', timeout: 10000 }), page.evaluate(list => {
			Module.orvOpenGameDir(list.map(f => new File([new Uint8Array(f.bytes)], f.name)), m => console.error(m));
		}, files)]);
		await waitFrames(100, 15000);
		const own = await ask(() => ({ search: location.search, game: Module.orvGame, frames: window.__frames.slice(0, 100) }));
		check('a game directory opened from local files is stored and played after the reload',
			own.search === '?game=game' && own.game === 'game' && own.frames.length === 100 &&
			isSubsequence(dedupe(own.frames), dedupe(titleRun)), `${own.search}, ${own.frames.length} frames`);

		await key('Escape', 100);
		const quitEnd = Date.now() + 3000;
		while (!(await ask(() => Module.orvEnded)) && Date.now() < quitEnd) await sleep(100);
		check('Escape ends the game', await ask(() => Module.orvEnded));
	} catch (e) {
		check('the run went to its end', false, String(e && e.message ? e.message : e));
	}
	check('no error in the console or the page', errors.length === 0, errors.slice(0, 5).join('; '));
	await browser.close().catch(() => {});
	server.close();
	fs.rmSync(userDataDir, { recursive: true, force: true });
	console.log(`${passed} passed, ${failed} failed`);
	process.exit(failed ? 1 : 0);
})();
