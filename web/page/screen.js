// SPDX-License-Identifier: MIT
// The canvas's size and full screen.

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

// Full screen on (true) or off: the button's, the menu's and Alt+Return's.
// Returns what the page will be once the browser has done it (the
// browser grants full screen only soon after a key or a tap).
function setFullscreen(on) {
	if (!on) {
		if (document.fullscreenElement) {
			document.exitFullscreen();
		}
		return false;
	}
	if (document.fullscreenElement) {
		return true;
	}
	const play = $('play');
	const request = play.requestFullscreen || play.webkitRequestFullscreen;
	if (!request) {
		problem('This browser has no full screen for a page.');
		return false;
	}
	Promise.resolve(request.call(play)).catch(e => problem(`Full screen was refused (${e.message || e}).`));
	return true;
}
$('fullscreen').addEventListener('click', ev => {
	ev.currentTarget.blur();
	setFullscreen(!document.fullscreenElement);
});
