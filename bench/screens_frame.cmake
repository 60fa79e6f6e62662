# The pages' busy wait: a field-like job (an exchange's wait) run through it against the same call
# made directly, with the GUI thread's CPU while it waits.
jek_bench(screens_frame screens_frame.cpp)
target_link_libraries(bench_screens_frame PRIVATE screens_common)
# The read-once pass that ends an import, over the 32-set installation: answered, and silent.
jek_bench(screens_frame_readonce screens_frame_readonce.cpp)
target_link_libraries(bench_screens_frame_readonce PRIVATE model fieldsim_lib)
target_compile_definitions(bench_screens_frame_readonce PRIVATE JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
