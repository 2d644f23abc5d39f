// SPDX-License-Identifier: MIT
// The page's words: the status line, and the problems listed under the bar
// (every failure is said here, in words, and never replaced). Also the
// page's elements by id, which every part uses.

const $ = id => document.getElementById(id);
const canvas = $('canvas');
const statusEl = $('status');
const params = new URLSearchParams(location.search);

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
