// The floor it uses.
#include "low/low.h"
