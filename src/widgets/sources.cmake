# The small widget layer the window is built from.
list(APPEND MV3UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/string_grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/radio_group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spin_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mask_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indicator_lamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/elided_label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quiet_scroll_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_memo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_tone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wheel_focus.cpp
)
