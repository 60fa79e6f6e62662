# The pages' busy wait: a field-like job (an exchange's wait) run through it against the same call
# made directly, with the GUI thread's CPU while it waits.
jek_bench(screens_frame screens_frame.cpp)
target_link_libraries(bench_screens_frame PRIVATE screens_common)
