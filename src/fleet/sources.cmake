# Many converters watched at once: one Converter each, read in turns. On the session and watch/;
# no widget.
list(APPEND MV3FLEET_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fleet_monitor.h
  ${CMAKE_CURRENT_LIST_DIR}/fleet_monitor.cpp
)
