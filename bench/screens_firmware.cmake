# The firmware dialog's extraction: one 4 MiB entry copied into a file, plain and encrypted,
# against reading the same entry whole into memory (for the encrypted one: deciphered and inflated).
jek_bench(screens_firmware screens_firmware.cpp)
target_link_libraries(bench_screens_firmware PRIVATE model PkgConfig::MINIZIP)

# The module list's dialogs on a private Xvfb: a first Execute of the universal state and command
# dialogs against later ones, and the CPU of one progress event of the firmware dialog.
add_executable(bench_screens_dialogs ${CMAKE_CURRENT_SOURCE_DIR}/screens_dialogs.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/VirtualDisplay.cpp)
target_link_libraries(bench_screens_dialogs PRIVATE screens shell fwsim_lib model PkgConfig::MINIZIP)
target_include_directories(bench_screens_dialogs PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_screens_dialogs PRIVATE JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_screens_dialogs resource_bundle language_files form_files)
