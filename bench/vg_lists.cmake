jek_bench(vg_lists vg_lists.cpp)
target_link_libraries(bench_vg_lists PRIVATE vg_controls)
