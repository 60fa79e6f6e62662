# The grid view's form without a display, over 32 sets of six modules: showing the page, a refresh
# tick with a tile's callout open, opening a callout, each against a full repaint of the page.
jek_bench(screens_grid ${CMAKE_CURRENT_SOURCE_DIR}/screens_grid.cpp)
target_link_libraries(bench_screens_grid PRIVATE screens shell)
target_compile_definitions(bench_screens_grid PRIVATE JEK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
  JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
