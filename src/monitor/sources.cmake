# The traffic log's core: its ring, file and pipe watch the link's frames, so they join mv3link
# (no widget here). Its window and the monitor pages are window code in app/; the values cycle,
# the diagnostics reads and the search are the session's controllers.
list(APPEND MV3LINK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/traffic_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_pipe.cpp
)
