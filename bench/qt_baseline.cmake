# The Qt 5 Widgets baselines: built only where Qt 5 is installed (scripts/bench.sh installs it); the
# program and the tests never use it.
find_package(Qt5 QUIET COMPONENTS Widgets)
if(Qt5Widgets_FOUND)
  jek_bench(qt_lists qt_lists.cpp)
  target_link_libraries(bench_qt_lists PRIVATE Qt5::Widgets)
  jek_bench(qt_memo qt_memo.cpp)
  target_link_libraries(bench_qt_memo PRIVATE Qt5::Widgets)
  jek_bench(qt_grid qt_grid.cpp)
  target_link_libraries(bench_qt_grid PRIVATE Qt5::Widgets)
else()
  message(STATUS "Qt 5 Widgets not found: the Qt baselines are not built")
endif()
