# Configures tests/cmake/forbid_gui once per case and checks that mv3_forbid_gui lets the clean
# one through and stops every other with the chain that leads to Gui or Widgets.
# cmake -DMODULE=... -DFIXTURE=... -DWORK=... -P forbid_gui_check.cmake
set(cases
  "clean|"
  "direct|pure -> Qt6::Gui"
  "transitive|pure -> middle -> bottom -> Qt::Widgets"
  "file|pure -> /usr/lib/x86_64-linux-gnu/libQt6Gui.so.6"
  "private_target|pure -> Qt6::WidgetsPrivate")
set(failures "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 case)
  list(LENGTH parts count)
  set(expected "")
  if(count GREATER 1)
    list(GET parts 1 expected)
  endif()
  file(REMOVE_RECURSE ${WORK}/${case})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK}/${case} -DCASE=${case}
                          -DFORBID_GUI_MODULE=${MODULE}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 60)
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      string(APPEND failures "\n${case}: refused, should pass: ${output}")
    endif()
  elseif(result EQUAL 0)
    string(APPEND failures "\n${case}: passed, should be refused")
  else()
    string(FIND "${output}" "pure must not link Qt Gui or Widgets; it does through ${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "\n${case}: refused without naming ${expected}: ${output}")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "mv3_forbid_gui:${failures}")
endif()
