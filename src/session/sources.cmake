# The converter session: one request API with typed request identities, and the controllers
# that stand on it. Qt Core and the link library only: no widget, no window.
list(APPEND MV3SESSION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/request_id.h
  ${CMAKE_CURRENT_LIST_DIR}/converter_data.h
  ${CMAKE_CURRENT_LIST_DIR}/converter_session.h
  ${CMAKE_CURRENT_LIST_DIR}/converter_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics_controller.h
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/meter_search_controller.h
  ${CMAKE_CURRENT_LIST_DIR}/meter_search_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/current_values_controller.h
  ${CMAKE_CURRENT_LIST_DIR}/current_values_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock_controller.h
  ${CMAKE_CURRENT_LIST_DIR}/clock_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configuration_record.h
  ${CMAKE_CURRENT_LIST_DIR}/configuration_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_verdict.h
  ${CMAKE_CURRENT_LIST_DIR}/write_audit.h
  ${CMAKE_CURRENT_LIST_DIR}/write_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configuration_controller.h
  ${CMAKE_CURRENT_LIST_DIR}/configuration_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/meter_list_controller.h
  ${CMAKE_CURRENT_LIST_DIR}/meter_list_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_writer.h
  ${CMAKE_CURRENT_LIST_DIR}/profile_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/converter_link_settings.h
  ${CMAKE_CURRENT_LIST_DIR}/link_supervisor.h
  ${CMAKE_CURRENT_LIST_DIR}/link_supervisor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/converter.h
  ${CMAKE_CURRENT_LIST_DIR}/converter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/converter_finder.h
  ${CMAKE_CURRENT_LIST_DIR}/converter_finder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/converter_draft.h
  ${CMAKE_CURRENT_LIST_DIR}/converter_draft.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_ports.h
  ${CMAKE_CURRENT_LIST_DIR}/serial_ports.cpp
)
