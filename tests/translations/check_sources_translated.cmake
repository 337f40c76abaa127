# Runs lupdate over the sources into a copy of the translation file and checks the copy as the
# translation file test does: a text added to the sources (or changed there) without an English
# translation in translations/mv3konfig_en.ts fails here.
# cmake -DLUPDATE=... -DPROJECT_CMAKE=... -DGENERATE=... -DTS=... -DWORK=... -DCHECK=...
#       "-DOPTIONS=..." -P check_sources_translated.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${TS}" DESTINATION "${WORK}")
get_filename_component(ts_name "${TS}" NAME)
set(copy "${WORK}/${ts_name}")

execute_process(COMMAND "${CMAKE_COMMAND}" "-DIN_FILE=${PROJECT_CMAKE}" "-DOUT_FILE=${WORK}/project.json"
                        -P "${GENERATE}"
                RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the lupdate project could not be written:\n${err}")
endif()
execute_process(COMMAND "${LUPDATE}" -project "${WORK}/project.json" ${OPTIONS} -ts "${copy}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${result}):\n${out}\n${err}")
endif()
message(STATUS "${out}")

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "MV3_TS_FILE=${copy}" "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${out}\n${err}\nThe sources hold texts that translations/${ts_name} does not translate: "
                      "run `cmake --build BUILD --target update_translations`, then give every text marked "
                      "unfinished its English (see docs/translating.md).")
endif()
