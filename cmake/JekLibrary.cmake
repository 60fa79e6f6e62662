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

# jek_tests(<name> [DEPS <targets...>])
# One test program of every *Test.cpp in the calling folder, each test known to CTest.
function(jek_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_compile_definitions(${name} PRIVATE
    JEK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    JEK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "JEK_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
endfunction()

# jek_screen_tests(<name> [DEPS <targets...>])
# The pages on screen: one test program of every *Test.cpp in the calling folder with the page
# bench (test driver, private display, the shell fixture, the field simulator in-process), and one
# CTest entry per test suite, so that one display and one process serve a suite's table of cases.
# The suites are read from the sources; editing a source reads them again.
function(jek_screen_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(support ${PROJECT_SOURCE_DIR}/tests/support)
  add_executable(${name} ${sources} ${support}/GuiDriver.cpp ${support}/VirtualDisplay.cpp
    ${support}/SceneDriver.cpp ${support}/ShellFixture.cpp ${support}/FieldBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/gui/GuiLeakSuppressions.cpp)
  target_include_directories(${name} PRIVATE ${support} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} app_shell fieldsim_lib PkgConfig::MINIZIP
    GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_compile_definitions(${name} PRIVATE
    JEK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    JEK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_dependencies(${name} resource_bundle language_files form_files)
  set(suites "")
  foreach(source ${sources})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(STRINGS ${source} lines REGEX "^(TEST|TEST_F|TEST_P)\\(")
    foreach(line ${lines})
      string(REGEX REPLACE "^TEST[_FP]*\\(([A-Za-z0-9_]+),.*" "\\1" suite "${line}")
      list(APPEND suites ${suite})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  foreach(suite ${suites})
    add_test(NAME ${suite} COMMAND ${name} --gtest_filter=${suite}.*:*/${suite}.*)
    set_tests_properties(${suite} PROPERTIES ENVIRONMENT "JEK_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
  endforeach()
endfunction()
