# The trend window (Qt Charts): built only into the window's program.
list(APPEND MV3TREND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/trend_window.h
  ${CMAKE_CURRENT_LIST_DIR}/trend_window.cpp
)
