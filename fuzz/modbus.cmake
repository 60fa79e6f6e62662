# Arbitrary answer bytes through the Modbus client's transaction and standard operations.
jek_fuzz(modbus ${CMAKE_CURRENT_SOURCE_DIR}/modbus.cpp model)
