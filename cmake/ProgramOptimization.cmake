# JEK_PROGRAM_OPT (say -O1): in a sanitizer tree the program's own code (its libraries, the program,
# the tools, the fuzz targets and the standard headers' precompiled header they share) is compiled at
# that level, the test programs and their support libraries at the tree's. The GUI tests spend most of
# their time drawing in the program's code: with -O1 the Debug tree's tests took 1280 instead of 1775
# CPU seconds for 1224 instead of 1083 to compile the tree (cold, 8 cores), while the tests' own
# sources, most of the compiling, stay at -O0. Included after every target exists.
set(JEK_PROGRAM_OPT "" CACHE STRING "Optimisation of the program's own code in a test tree, e.g. -O1")

function(_jek_program_optimization)
  if(NOT JEK_PROGRAM_OPT)
    return()
  endif()
  _jek_targets(targets ${PROJECT_SOURCE_DIR})
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links MATCHES "GTest::")
      target_compile_options(${target} PRIVATE ${JEK_PROGRAM_OPT})
    endif()
  endforeach()
endfunction()
_jek_program_optimization()
