// Runs up to high, but named as an exception.
#include "high/high.h"
#include "side/side.h"
