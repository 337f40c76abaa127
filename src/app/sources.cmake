# The program entry (main.cpp, the mv3konfig target itself) and the main window; the settings file
# it keeps is in core/.
list(APPEND MV3UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_current_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values_watch.h
  ${CMAKE_CURRENT_LIST_DIR}/values_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_configuration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_diagnostics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/poll_timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/traffic_log_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/traffic_log_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_boxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stop_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request_helpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unsent_edits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configuration_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parameter_writes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configuration_controllers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/meter_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/meter_transfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_transfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_port_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button_hints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values_log_bar.h
  ${CMAKE_CURRENT_LIST_DIR}/values_log_bar.cpp
)
