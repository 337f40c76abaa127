# The converter's settings: register map, device time, read-back, writes and clock.
list(APPEND MV3CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/device_time.cpp
)
list(APPEND MV3UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/configuration_readback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parameter_writes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/converter_clock.cpp
)
