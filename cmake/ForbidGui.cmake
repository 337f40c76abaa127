# mv3_forbid_gui(<target>): stop the configure step when <target> links Qt Gui or Qt Widgets,
# directly or through anything it links (its libraries' own interface libraries included), so a
# library meant to run without a window (a command-line program, a service) cannot pick one up by
# accident. The check runs once the whole project has been read, so links added after the call
# count too.

# Names of a forbidden library: the Qt targets (Qt6::Gui, Qt::WidgetsPrivate ...) and their files
# (libQt6Gui.so, Qt6Widgets.lib).
set(MV3_GUI_LIBRARY_REGEX "(^|[^A-Za-z0-9_])(Qt[0-9]*::(Gui|Widgets)|(lib)?Qt[0-9]*(Gui|Widgets))(Private)?d?([^A-Za-z0-9]|$)")

# Collects into <out> the chain of links from <item> to a forbidden library, empty when none.
# <visited_var> names the list of targets already walked.
function(_mv3_gui_path item visited_var out)
  set(${out} "" PARENT_SCOPE)
  set(name "${item}")
  # $<LINK_ONLY:X> and similar wrappers still link X.
  string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" name "${name}")
  if(name MATCHES "${MV3_GUI_LIBRARY_REGEX}")
    set(${out} "${name}" PARENT_SCOPE)
    return()
  endif()
  if(NOT TARGET "${name}")
    return()
  endif()
  get_target_property(aliased "${name}" ALIASED_TARGET)
  if(aliased)
    set(name "${aliased}")
  endif()
  if("${name}" IN_LIST ${visited_var})
    return()
  endif()
  list(APPEND ${visited_var} "${name}")
  set(${visited_var} "${${visited_var}}" PARENT_SCOPE)

  set(links "")
  get_target_property(own "${name}" LINK_LIBRARIES)
  if(own)
    list(APPEND links ${own})
  endif()
  get_target_property(interface "${name}" INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  foreach(link IN LISTS links)
    _mv3_gui_path("${link}" ${visited_var} below)
    set(${visited_var} "${${visited_var}}" PARENT_SCOPE)
    if(below)
      set(${out} "${name} -> ${below}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(_mv3_check_no_gui target)
  set(visited "")
  _mv3_gui_path("${target}" visited path)
  if(path)
    message(FATAL_ERROR "${target} must not link Qt Gui or Widgets; it does through ${path}")
  endif()
endfunction()

function(mv3_forbid_gui target)
  if(NOT TARGET "${target}")
    message(FATAL_ERROR "mv3_forbid_gui: no target named ${target}")
  endif()
  # A deferred call expands its arguments when it runs, so the name is written into it now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _mv3_check_no_gui [[${target}]])")
endfunction()
