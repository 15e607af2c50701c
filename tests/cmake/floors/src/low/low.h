// The ground floor: its own headers, no floor's above, and includes that
// name no floor of the tree.
#include <vector>

#include "gtest/gtest.h"
#include "low/low_parts.h"
// #include "high/high.h" in a comment is no include
