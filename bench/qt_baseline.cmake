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
# The start-up pair's Qt side (bench/shell_startup.sh): a minimal window with a label to its first frame.
if(Qt5Widgets_FOUND)
  add_executable(shell_qt_window ${CMAKE_CURRENT_SOURCE_DIR}/shell_qt_window.cpp)
  target_link_libraries(shell_qt_window PRIVATE Qt5::Widgets)
endif()
