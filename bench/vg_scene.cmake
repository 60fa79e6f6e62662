jek_bench(vg_scene vg_scene.cpp)
target_link_libraries(bench_vg_scene PRIVATE vg_scene)
target_compile_definitions(bench_vg_scene PRIVATE JEK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
