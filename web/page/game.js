// SPDX-License-Identifier: MIT
// Finding the game: the page's own (game.json and the files it lists under
// game/, which orvkit export-web writes), or one the player opened from a
// folder, kept in the store and played through ?game=SLUG.

const MAX_GAME_BYTES = 16 * 1024 * 1024; // a game folder's files, all told
const GAME_FILE = /^(memlist\.bin|bank[0-9a-f]{2}|texts\.txt|name\.txt)$/i;

// The game being played ({ name, slug, files }), once found.
let game = null;
const savePrefix = () => 'saves/' + game.slug + '/';

// A name kept to letters, digits, '-', '_' and '.', for the store and the address.
function slugOf(name) {
	const s = String(name).trim().replace(/[^A-Za-z0-9._-]+/g, '_').replace(/^[._]+/, '').slice(0, 64);
	return s === '' ? 'game' : s;
}
function textOf(bytes) {
	return new TextDecoder().decode(bytes).split(/\r?\n/)[0].trim().slice(0, 80);
}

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
