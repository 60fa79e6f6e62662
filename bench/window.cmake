# The window layer on a private Xvfb: input to presented pixels, a full present, idle processor time.
jek_bench(window ${CMAKE_CURRENT_SOURCE_DIR}/window.cpp ${PROJECT_SOURCE_DIR}/tests/support/VirtualDisplay.cpp)
target_link_libraries(bench_window PRIVATE platform)
target_include_directories(bench_window PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
