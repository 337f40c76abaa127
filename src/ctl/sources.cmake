# The command line's files: a fleet's inventory and the backup store.
# Pure file work on Qt Core.
list(APPEND MV3CTL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/inventory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_store.cpp
)
list(APPEND MV3CTL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/text_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fleet_runner.cpp
)
# One converter reached without a window, through the session.
list(APPEND MV3CTL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/converter_link.h
  ${CMAKE_CURRENT_LIST_DIR}/converter_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_options.h
  ${CMAKE_CURRENT_LIST_DIR}/link_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/converter_command.h
  ${CMAKE_CURRENT_LIST_DIR}/converter_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linked_job.h
  ${CMAKE_CURRENT_LIST_DIR}/linked_job.cpp
  ${CMAKE_CURRENT_LIST_DIR}/converter_jobs.h
  ${CMAKE_CURRENT_LIST_DIR}/converter_jobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/converter_reading.h
  ${CMAKE_CURRENT_LIST_DIR}/converter_reading.cpp
)
