# Text and picture tests see only the fonts the project installs (scripts/deps.sh): a font another
# package brings (a CJK fallback, say) would change what they draw. The system's rules (the metric
# aliases that make Arial the Liberation font, hinting) stay; a rule file that adds font folders does not.
set(JEK_TEST_FONTS_CONF ${PROJECT_BINARY_DIR}/test-fonts/fonts.conf)
set(_jek_fonts "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n")
# (The Tahoma-compatible fonts of fonts-wine are not a folder here: the program adds just those itself.)
foreach(folder /usr/share/fonts/truetype/dejavu /usr/share/fonts/truetype/liberation2)
  string(APPEND _jek_fonts "  <dir>${folder}</dir>\n")
endforeach()
string(APPEND _jek_fonts "  <cachedir>${PROJECT_BINARY_DIR}/test-fonts/cache</cachedir>\n")
file(GLOB _jek_font_rules /etc/fonts/conf.d/*.conf)
list(SORT _jek_font_rules)
foreach(rule ${_jek_font_rules})
  file(READ ${rule} text)
  if(NOT text MATCHES "<dir" AND NOT text MATCHES "<include")
    string(APPEND _jek_fonts "  <include ignore_missing=\"yes\">${rule}</include>\n")
  endif()
endforeach()
string(APPEND _jek_fonts "</fontconfig>\n")
file(WRITE ${JEK_TEST_FONTS_CONF}.new "${_jek_fonts}")
file(COPY_FILE ${JEK_TEST_FONTS_CONF}.new ${JEK_TEST_FONTS_CONF} ONLY_IF_DIFFERENT)
file(REMOVE ${JEK_TEST_FONTS_CONF}.new)
# What every test entry gets: its scratch folder and the private font configuration.
set(JEK_TEST_ENVIRONMENT "JEK_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp;FONTCONFIG_FILE=${JEK_TEST_FONTS_CONF}")

# jek_library(<name> [DEPS <targets...>])
# A static library of every *.cpp in the calling folder (not its sub-folders). While a folder
# has no sources yet it is an interface library, so the targets above it link all the same.
function(jek_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_compile_options(${name} PRIVATE -Wall -Wextra)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# A tree that runs only some tests (the ThreadSanitizer tree: -DJEK_TEST_FILTER=tests/tsan-filter.txt,
# one regex a line against "Suite.Name") compiles only the test programs and sources that hold such
# tests, under the target jek_filtered_tests; other test programs stay out of its build and of CTest.
set(JEK_TEST_FILTER "" CACHE FILEPATH "Only the tests that match a regex of this file (one a line)")

# _jek_test_names(<out> <source>): "Suite.Name" of each test in a source.
function(_jek_test_names out source)
  file(STRINGS ${source} lines REGEX "^ *(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
  set(names "")
  foreach(line ${lines})
    # A name on the next line leaves "Suite." (the filter then keeps what names the whole suite).
    if(line MATCHES "^ *[A-Z_]+\\( *([A-Za-z0-9_]+) *, *([A-Za-z0-9_]+)")
      list(APPEND names "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
    elseif(line MATCHES "^ *[A-Z_]+\\( *([A-Za-z0-9_]+)")
      list(APPEND names "${CMAKE_MATCH_1}.")
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# _jek_filter_sources(<out> <sources...>): under JEK_TEST_FILTER the sources with a matching test and
# those without tests (helpers); otherwise all.
function(_jek_filter_sources out)
  if(NOT JEK_TEST_FILTER)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${JEK_TEST_FILTER})
  file(STRINGS ${JEK_TEST_FILTER} regexes REGEX "^[^#]")
  set(kept "")
  set(matched FALSE)
  foreach(source ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    _jek_test_names(names ${source})
    set(keep FALSE)
    if(NOT names)
      set(keep TRUE)
    endif()
    foreach(test ${names})
      foreach(regex ${regexes})
        string(STRIP "${regex}" regex)
        if(regex AND test MATCHES "${regex}")
          set(keep TRUE)
          set(matched TRUE)
        endif()
      endforeach()
    endforeach()
    if(keep)
      list(APPEND kept ${source})
    endif()
  endforeach()
  if(NOT matched)
    set(kept "")
  endif()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# _jek_test_program(<name> <sources...>): the program; under JEK_TEST_FILTER built only by
# jek_filtered_tests and only if a source holds a matching test. Sets JEK_TEST_PROGRAM_KEPT.
macro(_jek_test_program name)
  _jek_filter_sources(_jek_kept ${ARGN})
  if(JEK_TEST_FILTER)
    if(NOT TARGET jek_filtered_tests)
      add_custom_target(jek_filtered_tests)
    endif()
    if(_jek_kept)
      add_executable(${name} ${_jek_kept})
      add_dependencies(jek_filtered_tests ${name})
      set(JEK_TEST_PROGRAM_KEPT TRUE)
    else()
      # Still a target, so the lines after the call that add to it need no guard.
      add_executable(${name} EXCLUDE_FROM_ALL ${ARGN})
      set(JEK_TEST_PROGRAM_KEPT FALSE)
    endif()
  else()
    add_executable(${name} ${ARGN})
    set(JEK_TEST_PROGRAM_KEPT TRUE)
  endif()
endmacro()

# _jek_suite_tests(<name> <case cost> <sources...>): one CTest entry per test suite of the sources, so that one
# process (and one private display) serves a suite's table of cases. Editing a source reads them again.
function(_jek_suite_tests name case_cost)
  set(suites "")
  foreach(source ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    _jek_test_names(names ${source})
    foreach(test ${names})
      string(REGEX REPLACE "\\..*" "" suite "${test}")
      list(APPEND suites ${suite})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(all_tests "")
  foreach(source ${ARGN})
    _jek_test_names(names ${source})
    list(APPEND all_tests ${names})
  endforeach()
  foreach(suite ${suites})
    add_test(NAME ${suite} COMMAND ${name} --gtest_filter=${suite}.*:*/${suite}.*:${suite}/*)
    # A case alone had 600 s; a suite's cases share one process, so its bound grows with them.
    set(cases ${all_tests})
    list(FILTER cases INCLUDE REGEX "^${suite}\\.")
    list(LENGTH cases count)
    math(EXPR timeout "600 + 150 * (${count} - 1)")
    if(timeout LESS 600)
      set(timeout 600)
    endif()
    # A cold run has no timings yet: the suites with the most (on-screen) cases start first, so on few
    # cores the longest ones do not end up last.
    math(EXPR cost "${count} * ${case_cost}")
    set_tests_properties(${suite} PROPERTIES ENVIRONMENT "${JEK_TEST_ENVIRONMENT}"
      TIMEOUT ${timeout} COST ${cost})
  endforeach()
  string(REPLACE ";" "," suite_list "${suites}")
  add_test(NAME ${name}.EverySuiteRuns COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}>
    "-DSUITES=${suite_list}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckSuites.cmake)
endfunction()

# jek_window_manager_suites(<program> <suites...>)
# The suites of what users meet with a window manager run a second time under one (openbox, started
# with the suite's own display): entry <suite>.UnderOpenbox, beside the entry without one.
function(jek_window_manager_suites name)
  if(JEK_TEST_FILTER OR NOT TARGET ${name})
    return()
  endif()
  foreach(suite ${ARGN})
    add_test(NAME ${suite}.UnderOpenbox COMMAND ${name} --gtest_filter=${suite}.*:*/${suite}.*:${suite}/*)
    set_tests_properties(${suite}.UnderOpenbox PROPERTIES
      ENVIRONMENT "JEK_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp/openbox;JEK_WINDOW_MANAGER=openbox"
      TIMEOUT 900 COST 200)
  endforeach()
endfunction()

function(_jek_test_settings name)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_link_options(${name} PRIVATE ${JEK_TEST_LINK_OPTIONS})
  target_compile_definitions(${name} PRIVATE
    JEK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    JEK_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# The test programs' main (tests/support/TestMain.cpp): sets the private font configuration and the
# scratch folder itself, so a program run without CTest is as hermetic as under it. An object library:
# the ThreadSanitizer tree trims static libraries to its list of linked sources.
function(_jek_test_main)
  if(TARGET jek_test_main)
    return()
  endif()
  add_library(jek_test_main OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(jek_test_main PUBLIC GTest::gmock GTest::gtest)
  # Every test finds the shared helpers that need no linking (TestFolder.h) by name.
  target_include_directories(jek_test_main PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
  _jek_test_settings(jek_test_main)
  set_target_properties(jek_test_main PROPERTIES JEK_NO_COVERAGE ON)
endfunction()

# jek_tests(<name> [ON_SCREEN] [DEPS <targets...>])
# One test program of every *.cpp in the calling folder, one CTest entry per test suite: a sanitizer
# program takes up to a second of CPU to start, more than most of its cases, and a program whose tests
# open windows (ON_SCREEN) starts its private display once per suite, not once per case. The filtered
# (ThreadSanitizer) tree keeps one entry per case, so its filter's "Suite.Name" lines apply.
function(jek_tests name)
  cmake_parse_arguments(ARG "ON_SCREEN" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  _jek_test_program(${name} ${sources})
  _jek_test_main()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock jek_test_main)
  _jek_test_settings(${name})
  if(NOT JEK_TEST_PROGRAM_KEPT)
    return()
  endif()
  if(NOT JEK_TEST_FILTER)
    set(case_cost 1)
    if(ARG_ON_SCREEN)
      set(case_cost 20)
    endif()
    _jek_suite_tests(${name} ${case_cost} ${sources})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "JEK_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
  endif()
endfunction()

# The test bench's own sources, compiled once for all the test programs that use them: the GUI test
# driver and private display, the shell fixture and field bench, and the leak suppressions (an object
# library: nothing calls the sanitizer's hook, so an archive would leave it out).
function(_jek_support_libraries)
  if(TARGET jek_gui_support)
    return()
  endif()
  set(support ${PROJECT_SOURCE_DIR}/tests/support)
  add_library(jek_gui_support STATIC EXCLUDE_FROM_ALL ${support}/GuiDriver.cpp ${support}/ScreenCapture.cpp ${support}/VirtualDisplay.cpp
    ${support}/SceneDriver.cpp)
  target_include_directories(jek_gui_support PUBLIC ${support})
  target_link_libraries(jek_gui_support PUBLIC vg_scene vg_controls GTest::gmock GTest::gtest)
  _jek_test_settings(jek_gui_support)
  add_library(jek_shell_support STATIC EXCLUDE_FROM_ALL ${support}/ShellFixture.cpp ${support}/FieldBench.cpp)
  target_include_directories(jek_shell_support PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(jek_shell_support PUBLIC jek_gui_support shell fieldsim_lib)
  _jek_test_settings(jek_shell_support)
  add_library(jek_leak_suppressions OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/gui/GuiLeakSuppressions.cpp)
endfunction()

# jek_screen_tests(<name> [DEPS <targets...>])
# The pages on screen: one test program of every *Test.cpp in the calling folder with the page
# bench (test driver, private display, the shell fixture, the field simulator in-process), and one
# CTest entry per test suite, so that one display and one process serve a suite's table of cases.
function(jek_screen_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;DIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir ${ARG_DIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(NOT sources)
    return()
  endif()
  _jek_test_program(${name} ${sources})
  _jek_support_libraries()
  _jek_test_main()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} jek_shell_support jek_leak_suppressions PkgConfig::MINIZIP
    GTest::gmock jek_test_main)
  _jek_test_settings(${name})
  add_dependencies(${name} resource_bundle language_files form_files)
  if(NOT JEK_TEST_PROGRAM_KEPT)
    return()
  endif()
  if(JEK_TEST_FILTER)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "JEK_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
  else()
    _jek_suite_tests(${name} 20 ${sources})
  endif()
endfunction()
