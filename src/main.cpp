#include "game.h"
#include "systemstub.h"
#include "util.h"
#include "zapplication.h"

// Filled in by the shell work.
int main(int argc, char *argv[]) {
	ZApplication app(argc, argv, QApplication::GuiClient);
	return 0;
}
