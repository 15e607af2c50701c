// Reaches sideways: side is no floor below high.
#include "high/high.h"
#include "side/side.h"
