# The include check of cmake/include_floors.cmake on a tree of its own
# (tests/cmake/floors/): low uses nothing, middle uses low, high uses middle
# (and a library of the system), side uses low; side.cpp's include of high is
# an exception, and so is one of a file that is gone.
#   cmake -DTARNWELL_SOURCE_DIR=<source> -DTABLE=<file to write> -P <this file>
cmake_minimum_required(VERSION 3.18)
include(${TARNWELL_SOURCE_DIR}/cmake/include_floors.cmake)

tarnwell_floor(fixture_low src/low)
tarnwell_floor(fixture_middle src/middle fixture_low)
tarnwell_floor(fixture_high src/high fixture_middle -lsomething)
tarnwell_floor(fixture_side src/side fixture_low)
set(TARNWELL_FLOOR_EXCEPTIONS "src/side/side.cpp -> high/high.h" "src/side/gone.cpp -> high/high.h")
tarnwell_write_floor_table(${TABLE})

tarnwell_floor_findings(${TARNWELL_SOURCE_DIR}/tests/cmake/floors ${TABLE} findings)
set(expected
    "src/low/low.cpp includes middle/middle.h: low uses nothing of ours, so it may include low"
    "src/high/high.cpp includes side/side.h: high uses middle, so it may include high, middle, low"
    "the exception \"src/side/gone.cpp -> high/high.h\" is no longer needed: delete it from TARNWELL_FLOOR_EXCEPTIONS"
)
if(NOT findings STREQUAL expected)
  list(JOIN findings "\n  " found)
  list(JOIN expected "\n  " wanted)
  message(FATAL_ERROR "The include check found:\n  ${found}\nand should have found:\n  ${wanted}")
endif()
