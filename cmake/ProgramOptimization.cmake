# JEK_PROGRAM_OPT (say -O1): in a sanitizer tree the libraries the drawing runs in (the platform layer,
# core, the vector graphics and the scene) are compiled at that level, everything else at the tree's.
# The GUI tests spend most of their time drawing: cold on 8 cores the tests took 1316 instead of 1775
# CPU seconds for 1131 instead of 1083 to build the tree. With the controls, the pages and the rest of
# the program at -O1 too the tests took 1280 but the build 1224 (on 2 cores about 300 CPU s more than
# at -O0). Included before cmake/Precompiled.cmake (which gives these libraries a precompiled header
# built at the same level) and after every target exists.
set(JEK_PROGRAM_OPT "" CACHE STRING "Optimisation of the drawing libraries in a test tree, e.g. -O1")
set(JEK_OPTIMIZED_TARGETS "")
set(JEK_PROGRAM_OPT_OPTIONS "")
if(JEK_PROGRAM_OPT)
  # The undefined-behaviour sanitizer's object-size check keeps clang's inliner from the standard
  # containers' small accessors (size, operator[], get): at -O1 with it a drawing source still called
  # 156 of them, without it 40. AddressSanitizer catches the accesses out of bounds it would.
  set(JEK_PROGRAM_OPT_OPTIONS ${JEK_PROGRAM_OPT} -fno-sanitize=object-size)
  set(JEK_OPTIMIZED_TARGETS platform core vg_graphics vg_scene)
  foreach(target ${JEK_OPTIMIZED_TARGETS})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_compile_options(${target} PRIVATE ${JEK_PROGRAM_OPT_OPTIONS})
    endif()
  endforeach()
endif()
