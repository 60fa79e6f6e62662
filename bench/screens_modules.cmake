# The modules page in the program's shell on a private display: an online outputs save against the
# same writes through the live loop without the page, and selecting a module with the filling of its
# editor, per model type. The page fixture of the modules tests drives it, so it runs under gtest.
set(_modules_support ${PROJECT_SOURCE_DIR}/tests/support)
jek_bench(screens_modules screens_modules.cpp ${jek_bench_gui_support})
target_include_directories(bench_screens_modules PRIVATE ${_modules_support} ${PROJECT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/tests/screens/config/modules)
target_link_libraries(bench_screens_modules PRIVATE screens shell fieldsim_lib PkgConfig::MINIZIP GTest::gtest)
target_compile_definitions(bench_screens_modules PRIVATE JEK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
  JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" JEK_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(bench_screens_modules resource_bundle language_files form_files)
