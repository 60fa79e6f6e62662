# The scene window on a private Xvfb: a full present of a page, input to presented pixels.
jek_bench(scene_window ${CMAKE_CURRENT_SOURCE_DIR}/scene_window.cpp ${PROJECT_SOURCE_DIR}/tests/support/VirtualDisplay.cpp)
target_link_libraries(bench_scene_window PRIVATE vg_scene)
target_include_directories(bench_scene_window PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_scene_window PRIVATE JEK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
