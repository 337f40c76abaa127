# Builds the Debian package from the build folder and checks what it holds and depends on.
# cmake -DBUILD_DIR=... -DCPACK=... -DWORK=... -P check_deb.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CPACK}" -G DEB -B "${WORK}" --config "${BUILD_DIR}/CPackConfig.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed (${result}):\n${out}\n${err}")
endif()
file(GLOB packages "${WORK}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${WORK}, found: ${packages}")
endif()
execute_process(COMMAND dpkg-deb -c ${packages} OUTPUT_VARIABLE contents RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed")
endif()
foreach(expected
    "./usr/bin/mv3konfig"
    "./usr/bin/mv3ctl"
    "./usr/bin/mv3sim"
    "./usr/lib/mv3konfig/libmv3trend.so"   # the trend window's module, where the program looks (../lib/mv3konfig)
    "./usr/share/applications/mv3konfig.desktop"
    "./usr/share/icons/hicolor/scalable/apps/mv3konfig.svg"
    "./usr/share/doc/mv3konfig/README.md")
  string(FIND "${contents}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${expected}:\n${contents}")
  endif()
endforeach()
# Nothing of the tests or benchmarks is shipped.
foreach(unwanted "_test" "_bench" "mv3testwindow")
  string(FIND "${contents}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the package holds ${unwanted}:\n${contents}")
  endif()
endforeach()
execute_process(COMMAND dpkg-deb -f ${packages} Depends Package Version OUTPUT_VARIABLE fields)
foreach(dependency libqt6widgets6 libqt6serialbus6 libqt6serialport6 libqt6network6 libqt6charts6
                   qt6-qpa-plugins qt6-translations-l10n)
  string(FIND "${fields}" "${dependency}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package does not depend on ${dependency}:\n${fields}")
  endif()
endforeach()
# The menu entry: English by default, Lithuanian for a Lithuanian desktop.
execute_process(COMMAND dpkg-deb -x ${packages} "${WORK}/root" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed")
endif()
file(READ "${WORK}/root/usr/share/applications/mv3konfig.desktop" entry)
foreach(line "\nName=MV-3 configuration\n" "\nName[lt]=MV-3 konfigūravimas\n")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks \"${line}\":\n${entry}")
  endif()
endforeach()
message(STATUS "package ${packages}:\n${fields}")
file(REMOVE_RECURSE "${WORK}")
