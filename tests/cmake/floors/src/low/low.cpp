// Runs up a floor: low uses nothing.
#include "low/low.h"
#include "middle/middle.h"
