// The SDL 1.2 platform.
#ifndef ORV_SDLSTUB_H
#define ORV_SDLSTUB_H

#include "systemstub.h"

// Filled in by the shell work.

#endif
