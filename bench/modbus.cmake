# The Modbus client: a register read against a peer paced like the real line, and the client's
# own cost on an in-memory port.
jek_bench(modbus modbus.cpp)
target_link_libraries(bench_modbus PRIVATE model)
