# Run as a script (cmake -P) after the chart windows' module is linked: what
# the program must export to it, read from the module itself.
#   NM      the nm tool
#   MODULE  the module
#   LIST    out: the linker's dynamic list, the symbols the program exports:
#           those the module uses from it, and the module's own copies of
#           inline and template code, so that the program's copy is the one
#           both use (one copy of any state they hold)
#   NEEDED  out: linker options that make the program take in what the module
#           uses from the program's libraries even where the program itself
#           does not use it (else the module would fail to load)
execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${MODULE}
  OUTPUT_VARIABLE _undefined RESULT_VARIABLE _rc1)
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${MODULE}
  OUTPUT_VARIABLE _defined RESULT_VARIABLE _rc2)
if(NOT _rc1 EQUAL 0 OR NOT _rc2 EQUAL 0)
  message(FATAL_ERROR "nm could not read ${MODULE}")
endif()
set(_exported "")
set(_needed "")
string(REGEX MATCHALL "[^\n]+" _lines "${_undefined}")
foreach(_line IN LISTS _lines)
  # A versioned name comes from a system library, not from the program.
  if(NOT _line MATCHES "^([^ @]+) ")
    continue()
  endif()
  set(_name "${CMAKE_MATCH_1}")
  list(APPEND _exported "${_name}")
  if(_name MATCHES "7kalmeto")
    list(APPEND _needed "--undefined=${_name}")
  endif()
endforeach()
string(REGEX MATCHALL "[^\n]+" _lines "${_defined}")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ @]+) [WVu] ")
    set(_name "${CMAKE_MATCH_1}")
    if(_name MATCHES "7kalmeto")
      list(APPEND _exported "${_name}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES _exported)
list(SORT _exported)
list(SORT _needed)
list(JOIN _exported ";\n  " _list_text)
set(_list_text "{\n  ${_list_text};\n};\n")
list(JOIN _needed "\n" _needed_text)
set(_needed_text "${_needed_text}\n")
# Rewritten only when changed: the program is linked again only then.
foreach(_pair "LIST;_list_text" "NEEDED;_needed_text")
  list(GET _pair 0 _file_var)
  list(GET _pair 1 _text_var)
  set(_old "")
  if(EXISTS "${${_file_var}}")
    file(READ "${${_file_var}}" _old)
  endif()
  if(NOT _old STREQUAL "${${_text_var}}")
    file(WRITE "${${_file_var}}" "${${_text_var}}")
  endif()
endforeach()
