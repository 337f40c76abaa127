# Readings published to an MQTT broker (libmosquitto). Qt Core only above it.
list(APPEND MV3PUBLISH_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mqtt_publisher.h
  ${CMAKE_CURRENT_LIST_DIR}/mqtt_publisher.cpp
)
