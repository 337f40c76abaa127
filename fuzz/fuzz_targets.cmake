# The fuzz targets and the tool's sources each one runs, shared by the fuzzer build and the
# corpus replay of the tests.
set(MV3_FUZZ_TARGETS settings reply)
set(MV3_FUZZ_SOURCES_settings
  ${CMAKE_SOURCE_DIR}/src/app/ini_file.cpp
  ${CMAKE_SOURCE_DIR}/src/app/settings.cpp)
set(MV3_FUZZ_SOURCES_reply
  ${CMAKE_SOURCE_DIR}/src/link/modbus_frames.cpp
  ${CMAKE_SOURCE_DIR}/src/link/modbus_pdu.cpp
  ${CMAKE_SOURCE_DIR}/src/link/big_endian.cpp)
