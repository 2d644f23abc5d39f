// The page's files, set up before the program starts (linked with --pre-js).
//   /demo                the demo game directory, preloaded with the page
//   /orv                 kept in the browser's IndexedDB (IDBFS) across reloads:
//   /orv/games/NAME      a game directory the player opened from local files
//   /orv/saves/NAME      the state files of that game (orv.s00 ...), as the
//                        native interpreter writes them; NAME is "demo" for the demo
// The page's address picks the game: orv.html?game=NAME plays /orv/games/NAME.

Module['arguments'] = Module['arguments'] || [];

Module['preRun'] = [].concat(Module['preRun'] || [], function () {
	FS.mkdir('/orv');
	FS.mount(IDBFS, {}, '/orv');
	addRunDependency('orv-store');
	FS.syncfs(true, function (err) {
		if (err) {
			console.warn('Orv: the stored files could not be read: ' + err);
		}
		var name = orvChosenGame();
		var dataPath = name === 'demo' ? '/demo' : '/orv/games/' + name;
		orvMakeDirs('/orv/saves/' + name);
		orvMakeDirs('/orv/games');
		Module['orvGame'] = name;
		Module['orvSavePath'] = '/orv/saves/' + name;
		Module['arguments'].push('--datapath=' + dataPath, '--savepath=/orv/saves/' + name);
		removeRunDependency('orv-store');
	});
});

// The game named in the address if it was stored, else the demo.
function orvChosenGame() {
	var name = new URLSearchParams(location.search).get('game');
	if (name && orvSafeName(name) === name && FS.analyzePath('/orv/games/' + name).exists) {
		return name;
	}
	return 'demo';
}

// A directory name kept to letters, digits, '-', '_' and '.' (never "demo").
function orvSafeName(name) {
	var s = String(name).replace(/[^A-Za-z0-9._-]/g, '_').replace(/^\.+/, '_').slice(0, 64);
	return s === '' || s === 'demo' ? s + '_' : s;
}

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

// Called by the platform after each quick save: writes the changed files to
// IndexedDB. Only one sync runs at a time; a save during one is synced after it.
var orvSyncing = false;
var orvSyncAgain = false;
Module['orvSavesStored'] = 0;
Module['orvSyncSaves'] = function () {
	if (orvSyncing) {
		orvSyncAgain = true;
		return;
	}
	orvSyncing = true;
	FS.syncfs(false, function (err) {
		orvSyncing = false;
		if (err) {
			console.warn('Orv: the state file could not be stored: ' + err);
		} else {
			Module['orvSavesStored']++;
			if (Module['onSavesStored']) {
				Module['onSavesStored']();
			}
		}
		if (orvSyncAgain) {
			orvSyncAgain = false;
			Module['orvSyncSaves']();
		}
	});
};

// Stores the files of one directory the player chose (an <input webkitdirectory>
// list) as a game, then reloads the page to play it. Calls done(message) when
// it cannot.
Module['orvOpenGameDir'] = function (files, done) {
	files = Array.prototype.slice.call(files);
	if (files.length === 0) {
		return done('no files chosen');
	}
	// webkitRelativePath is "DIR/name" for the files of the chosen directory
	// itself, and longer for those of its subdirectories, which a game has none of.
	var top = files.filter(function (f) {
		return (f.webkitRelativePath || f.name).split('/').length <= 2;
	});
	if (!top.some(function (f) { return f.name.toLowerCase() === 'memlist.bin'; })) {
		return done('that directory has no memlist.bin');
	}
	var dirName = (files[0].webkitRelativePath || 'game/').split('/')[0];
	var name = orvSafeName(dirName);
	var dir = '/orv/games/' + name;
	Promise.all(top.map(function (f) {
		return f.arrayBuffer().then(function (buf) {
			return { name: f.name, data: new Uint8Array(buf) };
		});
	})).then(function (loaded) {
		if (FS.analyzePath(dir).exists) {
			FS.readdir(dir).forEach(function (n) {
				if (n !== '.' && n !== '..') {
					FS.unlink(dir + '/' + n);
				}
			});
		} else {
			orvMakeDirs(dir);
		}
		loaded.forEach(function (f) {
			FS.writeFile(dir + '/' + f.name, f.data);
		});
		FS.syncfs(false, function (err) {
			if (err) {
				return done('the game could not be stored: ' + err);
			}
			location.search = '?game=' + encodeURIComponent(name);
		});
	}, function (err) {
		done('the files could not be read: ' + err);
	});
};
