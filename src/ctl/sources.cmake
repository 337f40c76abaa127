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
# The commands' work on one converter, each on the session's Converter.
list(APPEND MV3CTL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/link_options.h
  ${CMAKE_CURRENT_LIST_DIR}/link_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/converter_command.h
  ${CMAKE_CURRENT_LIST_DIR}/converter_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linked_job.h
  ${CMAKE_CURRENT_LIST_DIR}/linked_job.cpp
  ${CMAKE_CURRENT_LIST_DIR}/converter_jobs.h
  ${CMAKE_CURRENT_LIST_DIR}/converter_jobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/find_command.h
  ${CMAKE_CURRENT_LIST_DIR}/find_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_job.h
  ${CMAKE_CURRENT_LIST_DIR}/report_job.cpp
)
