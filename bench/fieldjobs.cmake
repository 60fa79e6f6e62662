# The field jobs: a full read of a 32-set installation against the simulator paced at 38400 baud.
jek_bench(fieldjobs fieldjobs.cpp)
target_link_libraries(bench_fieldjobs PRIVATE model fieldsim_lib)
target_compile_definitions(bench_fieldjobs PRIVATE JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
