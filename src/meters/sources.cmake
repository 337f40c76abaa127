# The meter list and the meter search (see README.md in this folder).
list(APPEND MV3UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/meter_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/meter_transfer.cpp
)
