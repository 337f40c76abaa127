# Watching converters over time: which readings are new, keeping them (the reading log, a broker),
# how fresh each meter's reading is, and the watch rules. On the session and the store; no widget.
list(APPEND MV3WATCH_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/new_readings.h
  ${CMAKE_CURRENT_LIST_DIR}/new_readings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reading_keeper.h
  ${CMAKE_CURRENT_LIST_DIR}/reading_keeper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/meter_freshness.h
  ${CMAKE_CURRENT_LIST_DIR}/meter_freshness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/watch_rules.h
  ${CMAKE_CURRENT_LIST_DIR}/watch_rules.cpp
)
