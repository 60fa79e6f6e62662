# The push & link pages over the field simulator on a private display: the links page's refresh of 64
# links between 128 modules against the read job alone, the link editor's FormShow over 192 modules,
# an online Save against its writes made without the page. Run through bench/screens_links.sh.
jek_bench(screens_links screens_links.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/FieldBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/VirtualDisplay.cpp)
target_include_directories(bench_screens_links PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_screens_links PRIVATE screens shell fieldsim_lib GTest::gtest)
add_dependencies(bench_screens_links resource_bundle language_files form_files)
target_compile_definitions(bench_screens_links PRIVATE JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
