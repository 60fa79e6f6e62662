jek_bench(vg_style_copy vg_style_copy.cpp)
target_link_libraries(bench_vg_style_copy PRIVATE vg_controls)
target_compile_definitions(bench_vg_style_copy PRIVATE JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
