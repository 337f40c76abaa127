# The 2-second poll, the current values with their float byte orders, the diagnostics page, and
# the traffic log (its ring, file and pipe in mv3core, its window in mv3ui).
list(APPEND MV3CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/float_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_health.cpp
  ${CMAKE_CURRENT_LIST_DIR}/traffic_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_pipe.cpp
)
list(APPEND MV3UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/poll_timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/current_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/traffic_log_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/traffic_log_form.cpp
)
