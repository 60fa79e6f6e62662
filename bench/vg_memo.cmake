jek_bench(vg_memo vg_memo.cpp)
target_link_libraries(bench_vg_memo PRIVATE vg_controls)
