# The module-list page through the exact line on a private display: read and table of 1 to 192
# modules against the read jobs alone, and the addressing table's update per keystroke at 192
# entries. It runs the page under the shell fixture of the on-screen tests.
find_package(GTest QUIET)
if(GTest_FOUND AND TARGET linesim_lib)
  set(ml_support ${PROJECT_SOURCE_DIR}/tests/support)
  jek_bench(screens_modulelist screens_modulelist.cpp ${jek_bench_gui_support})
  target_include_directories(bench_screens_modulelist PRIVATE ${ml_support} ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_screens_modulelist PRIVATE screens shell fieldsim_lib linesim_lib PkgConfig::MINIZIP
    GTest::gtest GTest::gtest_main)
  target_compile_definitions(bench_screens_modulelist PRIVATE JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    JEK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures" JEK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_dependencies(bench_screens_modulelist resource_bundle language_files form_files)
endif()
