# The request record and PDUs, and the Modbus master component with its
# transports. Includes nothing above core/ (the link's parameters and time-outs live there).
list(APPEND MV3LINK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/modbus_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modbus_pdu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modbus_frames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport.h
  ${CMAKE_CURRENT_LIST_DIR}/transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fast_modbus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcp_transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tls_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtu_tcp_transport.cpp
)
