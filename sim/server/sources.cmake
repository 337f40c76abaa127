list(APPEND MV3SIM_SERVER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/request_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request_desk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcp_connections.h
  ${CMAKE_CURRENT_LIST_DIR}/tcp_front_end.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtu_front_end.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtu_tcp_front_end.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_server.cpp
)
