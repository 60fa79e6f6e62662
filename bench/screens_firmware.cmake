# The firmware dialog's extraction: one 4 MiB entry copied into a file, plain and encrypted,
# against reading the same entry whole into memory.
jek_bench(screens_firmware screens_firmware.cpp)
target_link_libraries(bench_screens_firmware PRIVATE model PkgConfig::MINIZIP)
