# The terminal page of share/tarnwell/web and its browser test.
#
# xterm.js comes from npm, pinned by the page's package-lock.json, and so does
# the test's DevTools protocol client (tests/web/package-lock.json). CMake
# runs `npm ci` into the build folder while it configures, when the packages
# of that lock are not there yet; nothing of theirs is kept in the sources.
# Without npm, or without its registry, the page is left out with a warning
# and everything else builds as before. TARNWELL_WEB_NPM_DIR names a folder
# whose packages were fetched before from the same lock (the Debian package
# build, which reaches no network, is given one so): npm is then not run.

option(TARNWELL_WEB "Build the terminal page of share/tarnwell/web (npm fetches xterm.js once)" ON)

# Fills `dir`/node_modules with the packages of `source`'s package-lock.json
# by `npm ci`, unless that same lock is installed there already. Sets
# `result` to TRUE when the packages are there, else to FALSE with the reason
# in `note`.
function(tarnwell_npm_ci source dir result note)
  set(${result} FALSE PARENT_SCOPE)
  # The copies make CMake configure again when the manifest or the lock changes.
  file(MAKE_DIRECTORY ${dir})
  configure_file(${source}/package.json ${dir}/package.json COPYONLY)
  configure_file(${source}/package-lock.json ${dir}/package-lock.json COPYONLY)
  file(SHA256 ${source}/package-lock.json lock_hash)
  set(stamp ${dir}/node_modules/.tarnwell-lock-sha256)
  if(EXISTS ${stamp})
    file(READ ${stamp} installed_hash)
    if(installed_hash STREQUAL lock_hash)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endif()
  find_program(TARNWELL_NPM npm)
  if(NOT TARNWELL_NPM)
    set(${note} "npm is not installed (Debian: apt-get install npm)" PARENT_SCOPE)
    return()
  endif()
  message(STATUS "Fetching the npm packages of ${source} into ${dir}")
  # The packages' own install scripts are not run: none of them needs one,
  # and none may download anything more.
  execute_process(
    COMMAND ${TARNWELL_NPM} ci --ignore-scripts --no-audit --no-fund --fetch-retries=1
            --fetch-timeout=60000 --fetch-retry-mintimeout=2000 --fetch-retry-maxtimeout=10000
    WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE npm_status
    OUTPUT_VARIABLE npm_output
    ERROR_VARIABLE npm_output
    TIMEOUT 600)
  if(NOT npm_status EQUAL 0)
    string(REGEX MATCHALL "npm (ERR|error)[^\n]*" npm_errors "${npm_output}")
    list(SUBLIST npm_errors 0 4 npm_errors)
    string(REPLACE ";" "\n  " npm_errors "${npm_errors}")
    set(${note} "`npm ci` in ${dir} failed (${npm_status}):\n  ${npm_errors}" PARENT_SCOPE)
    return()
  endif()
  file(WRITE ${stamp} ${lock_hash})
  set(${result} TRUE PARENT_SCOPE)
endfunction()

set(web_source ${CMAKE_SOURCE_DIR}/share/tarnwell/web)
set(web_dir ${CMAKE_BINARY_DIR}/web)
set(TARNWELL_WEB_PAGE FALSE)
if(TARNWELL_WEB)
  set(TARNWELL_WEB_NPM_DIR ${CMAKE_BINARY_DIR}/web-npm CACHE PATH
      "Where the page's npm packages are (npm ci fills it unless the page's lock is installed there)")
  tarnwell_npm_ci(${web_source} ${TARNWELL_WEB_NPM_DIR} have_web_modules web_note)
  if(have_web_modules)
    set(TARNWELL_WEB_PAGE TRUE)
  else()
    message(WARNING "The web page is left out of this build: ${web_note}\n"
                    "The door and the tools build as usual. Configure again once npm can reach "
                    "its registry, or turn the page off with -DTARNWELL_WEB=OFF.")
  endif()
endif()

if(TARNWELL_WEB_PAGE)
  # The page in build/web, as it is installed: our files beside xterm.js's.
  set(web_modules ${TARNWELL_WEB_NPM_DIR}/node_modules/@xterm)
  set(web_own_files ${web_source}/index.html ${web_source}/tarnwell-web.js
      ${web_source}/settings.conf)
  set(web_xterm_files ${web_modules}/xterm/lib/xterm.js ${web_modules}/xterm/css/xterm.css
      ${web_modules}/addon-webgl/lib/addon-webgl.js)
  set(web_outputs ${web_dir}/index.html ${web_dir}/tarnwell-web.js ${web_dir}/settings.conf
      ${web_dir}/xterm/xterm.js ${web_dir}/xterm/xterm.css ${web_dir}/xterm/addon-webgl.js
      ${web_dir}/xterm/LICENSE)
  add_custom_command(
    OUTPUT ${web_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${web_dir}/xterm
    COMMAND ${CMAKE_COMMAND} -E copy ${web_own_files} ${web_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${web_xterm_files} ${web_dir}/xterm
    COMMAND ${CMAKE_COMMAND} -E copy ${web_modules}/xterm/LICENSE ${web_dir}/xterm/LICENSE
    DEPENDS ${web_own_files} ${web_xterm_files}
    COMMENT "Making the terminal page in ${web_dir}"
    VERBATIM)
  add_custom_target(web_page ALL DEPENDS ${web_outputs})
  install(FILES ${web_dir}/index.html ${web_dir}/tarnwell-web.js ${web_dir}/settings.conf
          DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwell/web)
  install(FILES ${web_dir}/xterm/xterm.js ${web_dir}/xterm/xterm.css ${web_dir}/xterm/addon-webgl.js
          ${web_dir}/xterm/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwell/web/xterm)
endif()

# The units of the page: websockify's service, made with the page's installed
# folder in it, and the door's loopback socket with its service, made from
# tarnwell-serve's one service template. Installed beside tarnwell-serve's.
if(TARNWELL_WEB_PAGE)
  set(WEB_DIR ${CMAKE_INSTALL_FULL_DATADIR}/tarnwell/web)
  set(DOC_DIR ${CMAKE_INSTALL_FULL_DOCDIR})
  set(WEBSOCKIFY /usr/bin/websockify CACHE FILEPATH "The websockify that tarnwell-web.service runs")
  configure_file(${CMAKE_SOURCE_DIR}/systemd/tarnwell-web.service.in
                 ${unit_build_dir}/tarnwell-web.service @ONLY)
  set(TARNWELL_UNITS "")
  tarnwell_service_template(tarnwell-raw "--raw --utf8" "web page")
  install(FILES ${unit_build_dir}/tarnwell-web.service ${TARNWELL_UNITS}
          DESTINATION ${TARNWELL_UNIT_DIR})
endif()

# The browser test: Debian's Chromium, headless, driven by puppeteer-core,
# opens the page that websockify serves in front of the door's raw listener.
# It skips (code 77) where Chromium, websockify or systemd-socket-activate is
# missing; `./run test` installs them.
if(BUILD_TESTING)
  set(web_test_note "")
  if(NOT TARNWELL_WEB_PAGE)
    set(web_test_note "the web page is left out of this build")
  else()
    tarnwell_npm_ci(${CMAKE_SOURCE_DIR}/tests/web ${CMAKE_BINARY_DIR}/web-tests-npm
                    have_web_test_modules web_test_note)
  endif()
  find_program(TARNWELL_NODE NAMES node nodejs)
  if(web_test_note STREQUAL "" AND NOT TARNWELL_NODE)
    set(web_test_note "node is not installed")
  endif()
  if(web_test_note STREQUAL "")
    add_test(NAME web_browser_visit
      COMMAND ${TARNWELL_NODE} ${CMAKE_SOURCE_DIR}/tests/web/browser_visit.cjs
              --build ${CMAKE_BINARY_DIR} --modules ${CMAKE_BINARY_DIR}/web-tests-npm/node_modules)
  else()
    message(STATUS "The browser test is skipped: ${web_test_note}")
    add_test(NAME web_browser_visit
      COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${web_test_note}")
    set_tests_properties(web_browser_visit PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: ")
  endif()
  set_tests_properties(web_browser_visit PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

  if(TARNWELL_WEB_PAGE)
    add_test(NAME web_units
      COMMAND ${CMAKE_SOURCE_DIR}/tests/web/units_check.sh ${CMAKE_BINARY_DIR}
              ${CMAKE_INSTALL_FULL_BINDIR}/tarnwell-serve $<TARGET_FILE:tarnwell-serve>)
    set_tests_properties(web_units PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
  endif()
  add_test(NAME web_build_without_registry
    COMMAND ${CMAKE_SOURCE_DIR}/tests/web/build_without_registry.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(web_build_without_registry PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
endif()
