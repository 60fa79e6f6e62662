# Through the exact line (tools/linesim): the client's register read against libmodbus's slave and
# the simulator, beside libmodbus's client and a floor client; the full read and the first loop cycle
# from 1 to 192 modules. libmodbus is a comparison peer here only, never linked into the program.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(LIBMODBUS IMPORTED_TARGET libmodbus)
endif()
if(LIBMODBUS_FOUND)
  jek_bench(exactline exactline.cpp)
  target_link_libraries(bench_exactline PRIVATE model fieldsim_lib linesim_lib PkgConfig::LIBMODBUS)
  target_compile_definitions(bench_exactline PRIVATE JEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
