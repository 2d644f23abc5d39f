#include "headlessstub.h"
