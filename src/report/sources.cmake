# The commissioning report: its content from the converter's data (mv3report: on the session and
# watch/, no GUI) and its pages drawn into a PDF or onto a printer (mv3reportpages: Qt Gui).
list(APPEND MV3REPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/commissioning_report.h
  ${CMAKE_CURRENT_LIST_DIR}/commissioning_report.cpp
)
list(APPEND MV3REPORTPAGES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/report_document.h
  ${CMAKE_CURRENT_LIST_DIR}/report_document.cpp
)
