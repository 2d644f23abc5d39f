#include "sdlstub.h"

// Filled in by the shell work.
SystemStub *createSystemStub() { return 0; }
