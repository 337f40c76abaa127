# What the tool keeps over time: the reading log (SQLite through Qt SQL). Qt Core and Qt SQL only.
list(APPEND MV3STORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/reading_log.h
  ${CMAKE_CURRENT_LIST_DIR}/reading_log.cpp
)
list(APPEND MV3STORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/reading_log_writer.h
  ${CMAKE_CURRENT_LIST_DIR}/reading_log_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reading_export.h
  ${CMAKE_CURRENT_LIST_DIR}/reading_export.cpp
)
