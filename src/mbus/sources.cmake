# M-Bus frames taken apart and put into words: the decoder, its code tables and the text and
# JSON rendering (all pure, in mv3core).
list(APPEND MV3CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mbus_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mbus_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mbus_text.cpp
)
