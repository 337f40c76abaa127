# The converter's settings: read-back, writes and clock (its registers and calendar are in core/).
list(APPEND MV3UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/configuration_readback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parameter_writes.cpp
)
