list(APPEND MV3SIM_MODEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/converter_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simulated_meter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/meter_search.cpp
)
