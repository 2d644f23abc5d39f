// SPDX-License-Identifier: MIT
// The engine's side of the page (linked into orv.js with --pre-js): what
// needs the insides of emscripten's runtime (its file system, its SDL
// emulation). The page (orv.html, orv-page.js) has set up Module before
// orv.js runs:
//   Module.orvGame   { name, slug, files: { NAME: Uint8Array } }: the game
//   Module.orvSaves  { NAME: { data, time } }: its stored state files
// The files, in emscripten's memory file system:
//   /game            the game directory the engine plays
//   /orv/saves/SLUG  its state files (orv.s00 ...), as the native interpreter
//                    writes them; the page keeps them in the browser's store

Module['arguments'] = Module['arguments'] || [];

Module['preRun'] = [].concat(Module['preRun'] || [], function () {
	// The tab's title is the game's name, which the page has set.
	setWindowTitle = function () {};
	var game = Module['orvGame'];
	var savePath = '/orv/saves/' + game.slug;
	orvMakeDirs('/game');
	orvMakeDirs(savePath);
	Object.keys(game.files).forEach(function (name) {
		FS.writeFile('/game/' + name, game.files[name]);
	});
	var saves = Module['orvSaves'] || {};
	Object.keys(saves).forEach(function (name) {
		orvWriteSave(savePath + '/' + name, saves[name]);
	});
	Module['orvSavePath'] = savePath;
	Module['orvSnapshot'] = {};
	orvChangedFiles(savePath, Module['orvSnapshot']);
	Module['arguments'].push('--datapath=/game', '--savepath=' + savePath);
});

function orvMakeDirs(path) {
	var at = '';
	path.split('/').forEach(function (part) {
		if (part === '') {
			return;
		}
		at += '/' + part;
		if (!FS.analyzePath(at).exists) {
			FS.mkdir(at);
		}
	});
}

// A file of the store's saves/ into the memory file system at path: its
// bytes, and its time of change as the store has it (the time the slot list
// shows). The store holds { data, time }, or only the bytes.
function orvWriteSave(path, record) {
	var data = record instanceof Uint8Array ? record : record.data;
	FS.writeFile(path, data);
	if (record.time > 0) {
		FS.utime(path, record.time, record.time);
	}
	return data;
}

// The files of one directory of the memory file system, by name.
function orvReadDir(dir) {
	var files = {};
	FS.readdir(dir).forEach(function (name) {
		var path = dir + '/' + name;
		if (name !== '.' && name !== '..' && FS.isFile(FS.stat(path).mode)) {
			files[name] = FS.readFile(path);
		}
	});
	return files;
}

function orvSameBytes(a, b) {
	if (!a || !b || a.length !== b.length) {
		return false;
	}
	for (var i = 0; i < a.length; i++) {
		if (a[i] !== b[i]) {
			return false;
		}
	}
	return true;
}

// The files of dir that changed since `known` saw them (name -> { stamp,
// data }, brought up to date here): only a file whose time of change or
// size moved is read, and only one whose bytes differ counts.
function orvChangedFiles(dir, known) {
	var changed = [];
	FS.readdir(dir).forEach(function (name) {
		var path = dir + '/' + name;
		if (name === '.' || name === '..') {
			return;
		}
		var st = FS.stat(path);
		var stamp = st.mtime.getTime() + ':' + st.size;
		var old = known[name];
		if (!FS.isFile(st.mode) || (old && old.stamp === stamp)) {
			return;
		}
		var data = FS.readFile(path);
		known[name] = { stamp: stamp, data: data };
		if (!old || !orvSameBytes(old.data, data)) {
			changed.push({ name: name, data: data, time: st.mtime.getTime() });
		}
	});
	return changed;
}

// Called by the platform after each save and when the menu closes, and by
// the frame loop about once a second: the files this tab changed since it
// last looked (states, their pictures, orv.cfg, recordings) go to the
// store, one by one. Files another tab wrote are never written back or
// removed from here.
Module['orvSavesStored'] = 0;
Module['orvSyncSaves'] = function () {
	var changed = orvChangedFiles(Module['orvSavePath'], Module['orvSnapshot']);
	if (changed.length > 0) {
		Module['orvSavesChanged'](changed);
	}
};

// A state file another tab stored (or an imported one): written into this
// tab's directory, where the next quick load finds it.
Module['orvPutSave'] = function (name, data) {
	var path = Module['orvSavePath'];
	if (!path || !/^[A-Za-z0-9._-]+$/.test(name)) {
		return;
	}
	var bytes = orvWriteSave(path + '/' + name, data);
	// Not this tab's change: known as it stands, so it is not stored again.
	var st = FS.stat(path + '/' + name);
	Module['orvSnapshot'][name] = { stamp: st.mtime.getTime() + ':' + st.size, data: bytes };
};

Module['orvListSaves'] = function () {
	return Module['orvSavePath'] ? orvReadDir(Module['orvSavePath']) : {};
};

// A command of the touch controls or the gamepad going down or up, by its
// name in the engine's key map ('left', 'action', 'menu' ...): given as a
// command, not a key, so it does what it says whatever keys orv.cfg binds.
var orvCommandNumbers = {};
Module['orvCommand'] = function (name, down) {
	if (!(name in orvCommandNumbers)) {
		orvCommandNumbers[name] = Module['ccall']('orv_command_named', 'number', ['string'], [name]);
	}
	Module['ccall']('orv_command', null, ['number', 'number'], [orvCommandNumbers[name], down ? 1 : 0]);
};

// Browsers start sound only from a user gesture (a key, a click, the end of a
// tap); the page calls this from each.
Module['orvStartSound'] = function () {
	var ctx = SDL.audioContext;
	if (ctx && ctx.state === 'suspended' && !document.hidden) {
		ctx.resume();
	}
};

// The frame loop: the page's animation frames step the game (orv_step, which
// returns once a display has to wait). A hidden tab gets no animation
// frames, so the game is held, and the page suspends its sound meanwhile.
// Each turn's main-thread time is measured as the browser spends it: from the
// animation frame's start to the first task after the frame's rendering and
// commit (a message posted from the animation frame runs then).
var orvHidden = false;
var orvTurnStart = 0;
var orvMeasure = new MessageChannel();
orvMeasure.port1.onmessage = function () {
	if (Module['orvTurnMeasured']) {
		Module['orvTurnMeasured'](performance.now() - orvTurnStart);
	}
};
var orvTurns = 0;
function orvTurn(now) {
	if (ABORT || Module['orvEnded']) {
		return;
	}
	// What the engine wrote beside the saves without a save (orv.cfg after
	// a key changed the volume, say) is stored within about a second.
	if (++orvTurns % 60 === 0) {
		Module['orvSyncSaves']();
	}
	if (!orvHidden) {
		orvTurnStart = performance.now();
		var going;
		try {
			going = Module['_orv_step']();
		} catch (e) {
			if (!(e instanceof ExitStatus)) {
				throw e;
			}
			going = 0; // the engine stopped on an error, which the page shows
		}
		orvMeasure.port2.postMessage(0);
		if (!going) {
			return;
		}
	}
	requestAnimationFrame(orvTurn);
}
Module['postRun'] = [].concat(Module['postRun'] || [], function () {
	requestAnimationFrame(orvTurn);
});

Module['orvSetHidden'] = function (hidden) {
	orvHidden = hidden;
	var ctx = SDL.audioContext;
	if (hidden && ctx && ctx.state === 'running') {
		ctx.suspend();
	} else if (!hidden && ctx && ctx.state === 'suspended') {
		ctx.resume();
	}
};

// F12: the shown page (320 x 200, four bits a pixel, the left pixel in the
// high bits; rgb: its 16 colours, 8 bits a component) as a PNG file at path,
// encoded by the browser's canvas. Once the frontend has given the shot its
// name (the highest orv-shot-NNNN.png), the page offers it as a download.
Module['orvWritePng'] = function (path, page, rgb) {
	try {
		var canvas = document.createElement('canvas');
		canvas.width = 320;
		canvas.height = 200;
		var ctx = canvas.getContext('2d');
		var img = ctx.createImageData(320, 200);
		for (var i = 0; i < 320 * 200; i++) {
			var b = HEAPU8[page + (i >> 1)];
			var c = (i & 1 ? b & 15 : b >> 4) * 3;
			img.data[i * 4] = HEAPU8[rgb + c];
			img.data[i * 4 + 1] = HEAPU8[rgb + c + 1];
			img.data[i * 4 + 2] = HEAPU8[rgb + c + 2];
			img.data[i * 4 + 3] = 255;
		}
		ctx.putImageData(img, 0, 0);
		var url = canvas.toDataURL('image/png');
		var text = atob(url.slice(url.indexOf(',') + 1));
		var bytes = new Uint8Array(text.length);
		for (var k = 0; k < text.length; k++) {
			bytes[k] = text.charCodeAt(k);
		}
		FS.writeFile(path, bytes);
	} catch (e) {
		return 0;
	}
	setTimeout(function () {
		var dir = Module['orvSavePath'];
		var shots = FS.readdir(dir).filter(function (name) {
			return /^orv-shot-[0-9]{4}\.png$/.test(name);
		}).sort();
		if (shots.length) {
			var name = shots[shots.length - 1];
			Module['orvDownload'](name, FS.readFile(dir + '/' + name), 'image/png');
		}
	}, 0);
	return 1;
};

// F9 stopped a recording: the newest orv.rNN of the save directory and its
// orv.rNN.state, if there is one, are offered as downloads.
Module['orvRecordingStopped'] = function () {
	var dir = Module['orvSavePath'];
	var newest = null, newestTime = -1;
	FS.readdir(dir).forEach(function (name) {
		if (/^orv\.r[0-9]{2}$/.test(name)) {
			var t = FS.stat(dir + '/' + name).mtime.getTime();
			if (t > newestTime || (t === newestTime && name > newest)) {
				newest = name;
				newestTime = t;
			}
		}
	});
	if (!newest) {
		return;
	}
	Module['orvDownload'](newest, FS.readFile(dir + '/' + newest), 'text/plain');
	var state = dir + '/' + newest + '.state';
	if (FS.analyzePath(state).exists) {
		Module['orvDownload'](newest + '.state', FS.readFile(state), 'application/octet-stream');
	}
};
