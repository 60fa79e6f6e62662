# Precompiled headers (clang): the standard library's headers, and for the tests gtest's and gmock's,
# parsed once per tree instead of once per source (a cold Debug tree took about a fifth less CPU, its
# libraries about 40 % less). One header serves every library and one every test program and test
# support library (REUSE_FROM); clang takes a header only where the language options agree, hence
# -pthread on every user and no fuzzer coverage on the test side (its objects do not need it).
# ccache keeps working within a tree (root CMakeLists: its sloppiness), but a header built in another
# folder differs in the paths it records, so another worktree's results are not reused for these
# sources. Included after every target exists.
option(JEK_PCH "Precompiled headers for the libraries and the test programs (clang)" ON)

# The libraries' most used standard headers (no <iostream>: it would put a static constructor in
# every object).
set(JEK_PCH_STD <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <condition_variable> <cstdint>
  <cstdio> <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex>
  <optional> <set> <sstream> <stdexcept> <string> <string_view> <thread> <unordered_map> <utility>
  <variant> <vector>)

# _jek_targets(<out> <dir>): the targets of a folder and its sub-folders.
function(_jek_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _jek_targets(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(_jek_precompiled_headers)
  if(NOT JEK_PCH OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  # Without a time stamp in the header ccache can reuse what was compiled with it.
  set(stub ${PROJECT_BINARY_DIR}/pch-stub.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// The precompiled headers' own object: nothing.\n")
  add_library(jek_pch_std OBJECT ${stub})
  target_precompile_headers(jek_pch_std PRIVATE ${JEK_PCH_STD})
  target_compile_options(jek_pch_std PRIVATE -pthread "SHELL:-Xclang -fno-pch-timestamp")
  set(kinds std)
  # The libraries compiled at another level (cmake/ProgramOptimization.cmake) take a header built at it.
  if(JEK_OPTIMIZED_TARGETS)
    add_library(jek_pch_std_opt OBJECT ${stub})
    target_precompile_headers(jek_pch_std_opt PRIVATE ${JEK_PCH_STD})
    target_compile_options(jek_pch_std_opt PRIVATE -pthread ${JEK_PROGRAM_OPT_OPTIONS} "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  if(JEK_TESTS)
    add_library(jek_pch_tests OBJECT ${stub})
    target_link_libraries(jek_pch_tests PRIVATE GTest::gmock GTest::gtest)
    target_precompile_headers(jek_pch_tests PRIVATE ${JEK_PCH_STD} <gmock/gmock.h> <gtest/gtest.h>)
    target_compile_options(jek_pch_tests PRIVATE -pthread "SHELL:-Xclang -fno-pch-timestamp")
    set_target_properties(jek_pch_tests PROPERTIES JEK_NO_COVERAGE ON)
    list(APPEND kinds tests)
  endif()

  _jek_targets(targets ${PROJECT_SOURCE_DIR})
  foreach(target ${targets})
    if(target MATCHES "^jek_pch_")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    get_target_property(sources ${target} SOURCES)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT sources MATCHES "\\.cpp")
      continue()
    endif()
    set(kind "")
    if(links MATCHES "GTest::")
      if(TARGET jek_pch_tests)
        set(kind tests)
      endif()
    elseif(type STREQUAL "STATIC_LIBRARY")
      set(kind std)
      if(target IN_LIST JEK_OPTIMIZED_TARGETS)
        set(kind std_opt)
      endif()
    endif()
    if(kind)
      target_precompile_headers(${target} REUSE_FROM jek_pch_${kind})
      target_compile_options(${target} PRIVATE -pthread)
      if(kind STREQUAL "tests")
        set_target_properties(${target} PROPERTIES JEK_NO_COVERAGE ON)
      endif()
    endif()
  endforeach()
endfunction()
_jek_precompiled_headers()
