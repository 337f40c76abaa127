# The meter search (see README.md in this folder).
list(APPEND MV3UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/meter_search.cpp
)
