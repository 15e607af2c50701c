// A floor reached through the one it uses, written loosely.
  #  include "low/low.h"
#include "middle/middle.h"
