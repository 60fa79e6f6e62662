jek_bench(vg_controls vg_controls.cpp)
target_link_libraries(bench_vg_controls PRIVATE vg_controls)
target_compile_definitions(bench_vg_controls PRIVATE JEK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
