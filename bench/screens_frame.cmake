# The pages' busy wait: a field-like job (an exchange's wait) run through it against the same call
# made directly, with the GUI thread's CPU while it waits.
jek_bench(screens_frame screens_frame.cpp ${PROJECT_SOURCE_DIR}/tests/support/VirtualDisplay.cpp)
target_include_directories(bench_screens_frame PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_screens_frame PRIVATE screens_common)
# The read-once pass that ends an import, over the 32-set installation: answered, and silent.
jek_bench(screens_frame_readonce screens_frame_readonce.cpp)
target_link_libraries(bench_screens_frame_readonce PRIVATE model fieldsim_lib)
target_compile_definitions(bench_screens_frame_readonce PRIVATE JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The module-sets page in the program's shell on a private display: Load of 32 sets against a repaint
# of the built page, a status tick against a full repaint.
set(_frame_support ${PROJECT_SOURCE_DIR}/tests/support)
jek_bench(screens_frame_page screens_frame_page.cpp ${jek_bench_gui_support})
target_include_directories(bench_screens_frame_page PRIVATE ${_frame_support} ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_screens_frame_page PRIVATE screens shell fieldsim_lib PkgConfig::MINIZIP GTest::gtest)
target_compile_definitions(bench_screens_frame_page PRIVATE JEK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
  JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" JEK_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(bench_screens_frame_page resource_bundle language_files form_files)
