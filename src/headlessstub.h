// The headless platform: virtual clock, scripted input, frame and sound capture.
#ifndef ORV_HEADLESSSTUB_H
#define ORV_HEADLESSSTUB_H

#include "systemstub.h"

// Filled in by the shell work.

#endif
