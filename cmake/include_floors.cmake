# The include check: every `#include "X/..."` in a file of src/<folder>/
# names that folder itself or one its library reaches through USES (see
# tarnwell_library in CMakeLists.txt), so that the one list of what a folder
# uses rules both what it links and what it includes. The link alone cannot
# see a header used only for its types, constants or inline functions.
#
# The includes that still run against the floors are named file by file in
# TARNWELL_FLOOR_EXCEPTIONS ("FILE -> HEADER"); each links the library it
# includes until the change that mends it deletes it. An exception no longer
# needed fails the check as well, so the list only shrinks.
#
# CMakeLists.txt includes this file: the check runs while CMake configures,
# and again in the build (this file run as a script, `cmake -P`, on the table
# written below) whenever a file of src/ changes.
if(CMAKE_SCRIPT_MODE_FILE)
  # Run as a script: the policies of the project's CMake version.
  cmake_minimum_required(VERSION 3.18)
endif()

# Records that the library `name` holds the folder `dir` and uses the
# libraries after it; every tarnwell library it uses is recorded before it.
function(tarnwell_floor name dir)
  get_filename_component(folder ${dir} NAME)
  set(used "")
  set(reached ${folder})
  foreach(library ${ARGN})
    get_property(used_folder GLOBAL PROPERTY TARNWELL_FLOOR_FOLDER_${library})
    if(used_folder)
      get_property(used_reaches GLOBAL PROPERTY TARNWELL_FLOOR_REACHES_${used_folder})
      list(APPEND used ${used_folder})
      list(APPEND reached ${used_reaches})
    elseif(library MATCHES "^tarnwell_")
      message(FATAL_ERROR "${name} uses ${library}, which is not a library below it")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES reached)
  set_property(GLOBAL APPEND PROPERTY TARNWELL_FLOOR_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY TARNWELL_FLOOR_FOLDER_${name} ${folder})
  set_property(GLOBAL PROPERTY TARNWELL_FLOOR_LIBRARY_${folder} ${name})
  set_property(GLOBAL PROPERTY TARNWELL_FLOOR_USES_${folder} ${used})
  set_property(GLOBAL PROPERTY TARNWELL_FLOOR_REACHES_${folder} ${reached})
endfunction()

# Sets `result` to the includes of `source_dir`/src that run against the
# floors of `table`, and to the exceptions no longer needed, one item each.
function(tarnwell_floor_findings source_dir table result)
  include(${table})
  set(findings "")
  set(needed "")
  set(include_line "^[ \t]*#[ \t]*include[ \t]*\"(([^\"/]+)/[^\"]*)\"")
  foreach(folder ${floor_folders})
    file(GLOB files RELATIVE ${source_dir} ${source_dir}/src/${folder}/*.h
         ${source_dir}/src/${folder}/*.cpp)
    list(SORT files)
    foreach(file ${files})
      file(STRINGS ${source_dir}/${file} lines REGEX "${include_line}")
      foreach(line ${lines})
        if(NOT line MATCHES "${include_line}")
          continue()
        endif()
        set(header ${CMAKE_MATCH_1})
        set(to ${CMAKE_MATCH_2})
        if(NOT to IN_LIST floor_folders OR to IN_LIST floor_reaches_${folder})
          continue()
        endif()
        if("${file} -> ${header}" IN_LIST floor_exceptions)
          list(APPEND needed "${file} -> ${header}")
          continue()
        endif()
        if(floor_uses_${folder})
          list(JOIN floor_uses_${folder} ", " uses)
        else()
          set(uses "nothing of ours")
        endif()
        list(JOIN floor_reaches_${folder} ", " reaches)
        list(APPEND findings
             "${file} includes ${header}: ${folder} uses ${uses}, so it may include ${reaches}")
      endforeach()
    endforeach()
  endforeach()
  foreach(exception ${floor_exceptions})
    if(NOT exception IN_LIST needed)
      list(APPEND findings
           "the exception \"${exception}\" is no longer needed: delete it from TARNWELL_FLOOR_EXCEPTIONS")
    endif()
  endforeach()
  set(${result} "${findings}" PARENT_SCOPE)
endfunction()

# Fails with the findings of `table`, if there are any.
function(tarnwell_require_floors source_dir table)
  tarnwell_floor_findings(${source_dir} ${table} findings)
  if(findings)
    list(JOIN findings "\n  " text)
    message(FATAL_ERROR "An include runs against the floors (a folder includes itself and "
                        "what its USES in CMakeLists.txt reach):\n  ${text}")
  endif()
endfunction()

# Writes what tarnwell_floor recorded and TARNWELL_FLOOR_EXCEPTIONS to
# `table`, a script that sets what tarnwell_floor_findings reads; only when
# it changes, so that the build checks again only then or when a source
# changes.
function(tarnwell_write_floor_table table)
  get_property(folders GLOBAL PROPERTY TARNWELL_FLOOR_FOLDERS)
  set(table_text "# Made by CMake from CMakeLists.txt: what each folder of src/ may include.\n")
  string(APPEND table_text "set(floor_folders ${folders})\n")
  foreach(folder ${folders})
    get_property(uses GLOBAL PROPERTY TARNWELL_FLOOR_USES_${folder})
    get_property(reaches GLOBAL PROPERTY TARNWELL_FLOOR_REACHES_${folder})
    string(APPEND table_text "set(floor_uses_${folder} ${uses})\n")
    string(APPEND table_text "set(floor_reaches_${folder} ${reaches})\n")
  endforeach()
  string(APPEND table_text "set(floor_exceptions\n")
  foreach(exception ${TARNWELL_FLOOR_EXCEPTIONS})
    string(APPEND table_text "  \"${exception}\"\n")
  endforeach()
  string(APPEND table_text ")\n")
  file(WRITE ${table}.new "${table_text}")
  configure_file(${table}.new ${table} COPYONLY)
endfunction()

# After the last tarnwell_library: writes the table, checks it now, links
# each exception's library and adds the build's check.
function(tarnwell_include_floors)
  set(table ${CMAKE_BINARY_DIR}/include_floors/table.cmake)
  tarnwell_write_floor_table(${table})
  tarnwell_require_floors(${CMAKE_SOURCE_DIR} ${table})

  set(linked "")
  foreach(exception ${TARNWELL_FLOOR_EXCEPTIONS})
    if(NOT exception MATCHES "^src/([^/]+)/[^ ]+ -> ([^/]+)/")
      message(FATAL_ERROR "The floor exception \"${exception}\" is not \"src/FOLDER/FILE -> FOLDER/HEADER\"")
    endif()
    get_property(from GLOBAL PROPERTY TARNWELL_FLOOR_LIBRARY_${CMAKE_MATCH_1})
    get_property(to GLOBAL PROPERTY TARNWELL_FLOOR_LIBRARY_${CMAKE_MATCH_2})
    if(NOT "${from} ${to}" IN_LIST linked)
      list(APPEND linked "${from} ${to}")
      target_link_libraries(${from} PUBLIC ${to})
    endif()
  endforeach()

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*/*.h ${CMAKE_SOURCE_DIR}/src/*/*.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/include_floors/checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DTARNWELL_SOURCE_DIR=${CMAKE_SOURCE_DIR}
            -DTARNWELL_FLOOR_TABLE=${table} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${table} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Checking that every include of src/ points down a floor"
    VERBATIM)
  add_custom_target(tarnwell_include_floors ALL DEPENDS ${stamp})
  get_property(folders GLOBAL PROPERTY TARNWELL_FLOOR_FOLDERS)
  foreach(folder ${folders})
    get_property(library GLOBAL PROPERTY TARNWELL_FLOOR_LIBRARY_${folder})
    get_target_property(library_type ${library} TYPE)
    if(NOT library_type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(${library} tarnwell_include_floors)
    endif()
  endforeach()
endfunction()

# Run as the build's check (not included by another script).
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tarnwell_require_floors(${TARNWELL_SOURCE_DIR} ${TARNWELL_FLOOR_TABLE})
endif()
