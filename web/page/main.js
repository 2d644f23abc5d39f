// SPDX-License-Identifier: MIT
// The engine on the page: the Module orv.js runs with, the page's timing,
// its buttons, and the start: the store opened, the game found, its stored
// states read, then orv.js loaded. orv.html has checked for WebAssembly
// before loading the page's script.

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
	orvFullscreen: (change, on) => ((change ? setFullscreen(!!on) : !!document.fullscreenElement) ? 1 : 0),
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
