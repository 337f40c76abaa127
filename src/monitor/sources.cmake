# The 2-second poll, the current values (their float byte orders and texts are in core/), the
# diagnostics page, and the traffic log: its ring, file and pipe watch the link's frames, so they
# join mv3link; its window is mv3ui.
list(APPEND MV3LINK_SOURCES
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
