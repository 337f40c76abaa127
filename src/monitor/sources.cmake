# The 2-second poll, the current values with their float byte orders, and the diagnostics page.
list(APPEND MV3CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/float_order.cpp
)
list(APPEND MV3UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/poll_timer.cpp
)
