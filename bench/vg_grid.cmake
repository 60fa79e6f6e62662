jek_bench(vg_grid vg_grid.cpp)
target_link_libraries(bench_vg_grid PRIVATE vg_controls)
