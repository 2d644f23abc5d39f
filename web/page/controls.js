// SPDX-License-Identifier: MIT
// The player's keys: the keyboard (less the browser's shortcuts), the touch
// controls, the gamepad; and what the page does on a gesture (sound) or a
// hidden tab (pause).

// Browser shortcuts (Ctrl or Cmd with a key) stay the browser's: the game's
// key listener never sees them.
['keydown', 'keyup', 'keypress'].forEach(type => window.addEventListener(type, ev => {
	if (ev.ctrlKey || ev.metaKey) {
		ev.stopImmediatePropagation();
	}
}, true));

// The commands the touch controls and the gamepad hold, by their names in
// the engine's key map, each held by a set of sources (a finger, a gamepad).
// They go to the engine as commands, not keys, so they do what they say
// whatever keys orv.cfg binds.
const holders = new Map(); // command name -> Set of sources
const heldBy = new Map(); // source -> array of command names
function setHeld(source, codes) {
	const before = heldBy.get(source) || [];
	codes.forEach(c => {
		if (!before.includes(c)) {
			const set = holders.get(c) || new Set();
			holders.set(c, set);
			if (set.size === 0 && Module.orvCommand) {
				Module.orvCommand(c, true);
			}
			set.add(source);
		}
	});
	before.forEach(c => {
		if (!codes.includes(c)) {
			const set = holders.get(c);
			set.delete(source);
			if (set.size === 0 && Module.orvCommand) {
				Module.orvCommand(c, false);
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
	['up', 'down', 'left', 'right'].forEach(d => $('dpad').querySelector('.' + d).classList.toggle('on', on(d)));
	$('buttons').querySelectorAll('button').forEach(b => b.classList.toggle('on', on(b.dataset.command)));
}

// The pad: a finger anywhere on it holds the directions it points to from
// the centre (two at once on the diagonals), and may slide from one to another.
const dpad = $('dpad');
function padKeys(ev) {
	const r = dpad.getBoundingClientRect();
	const dx = ev.clientX - (r.left + r.width / 2), dy = ev.clientY - (r.top + r.height / 2);
	const dead = r.width * 0.12;
	const keys = [];
	if (dx > dead && dx > Math.abs(dy) / 2) keys.push('right');
	if (dx < -dead && -dx > Math.abs(dy) / 2) keys.push('left');
	if (dy > dead && dy > Math.abs(dx) / 2) keys.push('down');
	if (dy < -dead && -dy > Math.abs(dx) / 2) keys.push('up');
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
$('buttons').querySelectorAll('button').forEach(b => track(b, () => [b.dataset.command]));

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
// screen, Start (9) pauses, the centre button (16) opens the menu, a left
// shoulder button (4, 6) held rewinds.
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
		if (b(12) || y < -0.5) keys.push('up');
		if (b(13) || y > 0.5) keys.push('down');
		if (b(14) || x < -0.5) keys.push('left');
		if (b(15) || x > 0.5) keys.push('right');
		if (b(0)) keys.push('action');
		if (b(1) || b(8)) keys.push('code');
		if (b(9)) keys.push('pause');
		if (b(16)) keys.push('menu');
		if (b(4) || b(6)) keys.push('rewind');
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
