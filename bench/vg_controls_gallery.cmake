# The gallery of expanders, popup boxes, image control, Hud window and layouts: read, styled and
# first painted, against repainting it once styled.
jek_bench(vg_controls_gallery ${CMAKE_CURRENT_SOURCE_DIR}/vg_controls_gallery.cpp)
target_link_libraries(bench_vg_controls_gallery PRIVATE vg_controls)
target_compile_definitions(bench_vg_controls_gallery PRIVATE JEK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
