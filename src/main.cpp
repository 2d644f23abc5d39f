// SPDX-License-Identifier: MIT
#include "frontend.h"
#include "game.h"
#include "rewind.h"
#include "systemstub.h"
#include "util.h"
#include "zapplication.h"

#include <stdio.h>
#include <string.h>

static const char *USAGE = "Orv - Quenthar Interpreter\n"
                           "Usage: orv [OPTIONS]...\n"
                           "  --datapath=PATH   Path to where the game is installed (default '.')\n"
                           "  --savepath=PATH   Path to where the save files are stored (default '.')\n";

// True when the argument is "--" followed by the key (which carries its '=');
// the result then points into the argument right after the key. The value is
// never copied, so no length of argument can overflow anything here.
static bool parseOption(const char *arg, const char *key, const char **result) {
	if (arg[0] != '-' || arg[1] != '-') {
		return false;
	}
	const size_t len = strlen(key);
	if (strncmp(arg + 2, key, len) != 0) {
		return false;
	}
	*result = arg + 2 + len;
	return true;
}

#ifdef __EMSCRIPTEN__
// The browser's frame loop (src/platform/web/webstub.cpp): the page steps the
// game from its animation frames, and main returns at once.
void webPlayGame(Game *game);
#endif

int main(int argc, char *argv[]) {
	ZApplication app(argc, argv, QApplication::GuiClient);
	const char *dataPath = ".";
	const char *savePath = ".";
	for (int i = 1; i < argc; ++i) {
		const char *arg = argv[i];
		bool opt = false;
		if (strlen(arg) >= 2) {
			opt |= parseOption(arg, "datapath=", &dataPath);
			opt |= parseOption(arg, "savepath=", &savePath);
		}
		if (!opt) {
			fputs(USAGE, stdout);
			return 0;
		}
	}
	g_debugMask = DEBUG_SLOTS;
	fprintf(stderr, "%s : %d\n", "main", 62);
	SystemStub *stub = createSystemStub();
	stub->setPaths(dataPath, savePath);
	Game *g = new Game(stub, dataPath, savePath);
#ifdef __EMSCRIPTEN__
	// The browser steps the frames itself (Game::step from its animation
	// frames); its platform sets the game up and attaches it to the
	// frontend.
	webPlayGame(g);
#else
	// The last frames kept for the rewind key. The frontend holds the
	// game's frames under its menu and passes the others to the rewinder;
	// its overlay key shows this game's threads and variables.
	Rewinder *rewinder = new Rewinder(g);
	if (Frontend *frontend = dynamic_cast<Frontend *>(stub)) {
		frontend->attachGame(g, rewinder);
	} else {
		g->_frameHook = rewinder;
	}
	g->run();
	delete rewinder;
	delete g;
	if (stub) {
		delete stub;
	}
#endif
	return 0;
}
