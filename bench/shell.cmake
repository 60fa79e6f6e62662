# Start-up of the program to its shown menu page against a minimal SDL window presenting one Cairo
# frame; both are timed from outside by shell_startup.sh, which also reads memory and page switches.
add_executable(shell_startup_probe ${CMAKE_CURRENT_SOURCE_DIR}/shell_startup_probe.cpp)
target_link_libraries(shell_startup_probe PRIVATE shell screens update core model vg_controls)
add_executable(shell_baseline_window ${CMAKE_CURRENT_SOURCE_DIR}/shell_baseline_window.cpp)
target_link_libraries(shell_baseline_window PRIVATE PkgConfig::SDL2 PkgConfig::CAIRO)
# The field walk runs against the field simulator's program.
add_dependencies(shell_startup_probe resource_bundle language_files form_files fieldsim)

# Every 10 ms of the start read back from the X server: no mapped window without its first frame.
add_executable(shell_first_frame ${CMAKE_CURRENT_SOURCE_DIR}/shell_first_frame.cpp)
target_link_libraries(shell_first_frame PRIVATE X11 ZLIB::ZLIB)

# Key to presented pixels through the X server on the menu page (bench/shell_input_latency.sh).
# The damage extension's library lets it sleep until the window is drawn.
find_library(JEK_XTST_LIBRARY NAMES Xtst libXtst.so.6)
find_library(JEK_XDAMAGE_LIBRARY NAMES Xdamage libXdamage.so.1)
if(JEK_XTST_LIBRARY AND JEK_XDAMAGE_LIBRARY)
  add_executable(shell_input_latency ${CMAKE_CURRENT_SOURCE_DIR}/shell_input_latency.cpp)
  target_link_libraries(shell_input_latency PRIVATE X11 ${JEK_XTST_LIBRARY} ${JEK_XDAMAGE_LIBRARY})
endif()

# The program idling on one page (menu, or a field page over the simulator), measured from outside
# by shell_idle.sh: each thread's CPU and wake-ups, and what each thread waits for.
add_executable(shell_idle_probe ${CMAKE_CURRENT_SOURCE_DIR}/shell_idle_probe.cpp)
target_link_libraries(shell_idle_probe PRIVATE shell screens update core model vg_controls fieldsim_lib)
add_dependencies(shell_idle_probe resource_bundle language_files form_files)
