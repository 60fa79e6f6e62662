jek_bench(vg_canvas vg_canvas.cpp)
target_link_libraries(bench_vg_canvas PRIVATE vg_graphics)
