# The fuzz targets and the tool's sources each one runs, shared by the fuzzer build and the
# corpus replay of the tests.
set(MV3_FUZZ_TARGETS settings reply mbus)
set(MV3_FUZZ_SOURCES_settings
  ${CMAKE_SOURCE_DIR}/src/core/ini_file.cpp
  ${CMAKE_SOURCE_DIR}/src/core/settings.cpp)
set(MV3_FUZZ_SOURCES_reply
  ${CMAKE_SOURCE_DIR}/src/link/modbus_frames.cpp
  ${CMAKE_SOURCE_DIR}/src/link/modbus_pdu.cpp
  ${CMAKE_SOURCE_DIR}/src/core/big_endian.cpp)
set(MV3_FUZZ_SOURCES_mbus
  ${CMAKE_SOURCE_DIR}/src/mbus/mbus_frame.cpp
  ${CMAKE_SOURCE_DIR}/src/mbus/mbus_tables.cpp
  ${CMAKE_SOURCE_DIR}/src/mbus/mbus_text.cpp)
