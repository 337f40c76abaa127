# Files the operator keeps outside the converter: converter profiles (JSON), the two tables as
# tab-separated text and CSV, and the meter list read back from CSV. Reading, writing and checking
# them are pure functions in core/ (mv3core); the window's menu, dialogs and the profile write
# are here (mv3ui).
list(APPEND MV3UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/profile_transfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_exports.cpp
)
