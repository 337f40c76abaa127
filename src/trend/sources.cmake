# The trend window (Qt Charts): a module of its own, which the window's program loads on first use.
list(APPEND MV3TREND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/trend_window.h
  ${CMAKE_CURRENT_LIST_DIR}/trend_window.cpp
)
