// SPDX-License-Identifier: MIT
// The browser's store of files (one IndexedDB object store, by path), and
// the state files kept in it, shared between tabs:
//   games/SLUG/FILE  a game opened from a folder (memlist.bin, bank files,
//                    texts.txt, name.txt)
//   saves/SLUG/FILE  the files the engine keeps beside that game's saves
//                    (orv.s00 ..., their pictures orv.s00.png ..., orv.cfg),
//                    each as { data, time }: its bytes and its time of change
//                    (an older page stored the bytes alone)
// Each tab writes only the files it changed itself, one by one, and tells
// the other tabs through a BroadcastChannel, which read the file back; no tab
// removes what another wrote.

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

async function storeSaves(list) {
	if (!storeOk) {
		problem(`${list.map(f => f.name).join(', ')} kept only until this page closes: this browser refuses to store files.`);
		return false;
	}
	try {
		for (const f of list) {
			await store.put(savePrefix() + f.name, { data: f.data, time: f.time || Date.now() });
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
