# Pure helpers at the bottom of the layers, Qt Core only: register numbers and meter-list layouts,
# the converter's calendar, float byte orders and value texts, meter addresses, the profile, CSV
# and table-text formats, the settings file and its INI writer, and the interface language.
# Nothing here includes another folder of src/ (mbus/ sits beside it in the same layer).
list(APPEND MV3CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/device_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/float_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/meter_address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mqtt_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/meter_list_csv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/converter_profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ini_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_language.cpp
  ${CMAKE_CURRENT_LIST_DIR}/meter_identity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_health.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/big_endian.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exception_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ip_address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audit_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stop_request.h
  ${CMAKE_CURRENT_LIST_DIR}/stop_request.cpp
)
