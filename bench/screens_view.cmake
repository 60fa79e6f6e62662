# The live view's form without a display: the CPU of one refresh per leaf tab for a set of six
# modules (with the repaint it asks for), the harmonics refresh against a full repaint of the page,
# and opening the page over 32 sets.
jek_bench(screens_view ${CMAKE_CURRENT_SOURCE_DIR}/screens_view.cpp)
target_link_libraries(bench_screens_view PRIVATE screens shell)
target_compile_definitions(bench_screens_view PRIVATE JEK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
  JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
