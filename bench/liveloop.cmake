# The live loop: one cycle over a set of six modules against the simulator paced at 38400 baud.
jek_bench(liveloop liveloop.cpp)
target_link_libraries(bench_liveloop PRIVATE model fieldsim_lib)
target_compile_definitions(bench_liveloop PRIVATE JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
