# The folders of core/ depend one way only. Each folder may include files of its
# own and of the folders allowed for it below; ports/ may be included from any
# folder, but includes nothing outside itself; the engine (economics/) reaches
# the ground layer (base/) alone; the project model (model/) reaches base/
# and the engine.
#
#   cmake -DCORE=<path to core> -P check_layers.cmake
#
# Fails naming every offending file and include.
cmake_minimum_required(VERSION 3.16)

if(NOT CORE)
  message(FATAL_ERROR "usage: cmake -DCORE=<path to core> -P check_layers.cmake")
endif()
get_filename_component(CORE "${CORE}" ABSOLUTE)

# The order, lowest first. A folder may include the folders before it.
set(order base components economics model windows mainwindow project)
set(allowed_base        ports)
set(allowed_components  base ports)
set(allowed_economics   base)
set(allowed_model       base economics)
set(allowed_windows     base components economics model ports)
set(allowed_mainwindow  base components economics model windows ports)
set(allowed_project     base components economics model windows mainwindow ports)
set(allowed_ports       "")

file(GLOB entries RELATIVE "${CORE}" "${CORE}/*")
set(problems "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${CORE}/${entry}" AND NOT entry IN_LIST order AND NOT entry STREQUAL "ports")
    # A folder left empty by a checkout is no layer.
    file(GLOB_RECURSE held "${CORE}/${entry}/*.h" "${CORE}/${entry}/*.hpp" "${CORE}/${entry}/*.cpp" "${CORE}/${entry}/*.cc")
    if(held)
      string(APPEND problems "core/${entry}/ is a folder the layer order does not know: place it in tests/layout/check_layers.cmake and the README\n")
    endif()
  endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE "${CORE}" "${CORE}/*.h" "${CORE}/*.hpp" "${CORE}/*.cpp" "${CORE}/*.cc")
list(SORT sources)
foreach(source IN LISTS sources)
  string(REPLACE "/" ";" parts "${source}")
  list(LENGTH parts depth)
  if(depth LESS 2)
    string(APPEND problems "core/${source} lies outside the layer folders\n")
    continue()
  endif()
  list(GET parts 0 folder)
  if(NOT DEFINED allowed_${folder})
    continue()  # reported above as an unknown folder
  endif()
  get_filename_component(dir "${CORE}/${source}" DIRECTORY)
  file(STRINGS "${CORE}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(target "${CMAKE_MATCH_2}")
    # Where the compiler finds it: beside the file first for quotes, then
    # core/ (the include path); "core/..." names core/ itself.
    set(resolved "")
    if(quote STREQUAL "\"" AND EXISTS "${dir}/${target}")
      set(resolved "${dir}/${target}")
    elseif(EXISTS "${CORE}/${target}")
      set(resolved "${CORE}/${target}")
    elseif(target MATCHES "^core/(.+)$")
      if(EXISTS "${CORE}/${CMAKE_MATCH_1}")
        set(resolved "${CORE}/${CMAKE_MATCH_1}")
      endif()
    endif()
    if(resolved STREQUAL "")
      continue()  # a system or standard header
    endif()
    get_filename_component(resolved "${resolved}" ABSOLUTE)
    file(RELATIVE_PATH inside "${CORE}" "${resolved}")
    if(inside MATCHES "^\\.\\./")
      continue()  # outside core/: the build keeps core free of anything else
    endif()
    string(REPLACE "/" ";" target_parts "${inside}")
    list(GET target_parts 0 target_folder)
    if(target_folder STREQUAL folder)
      continue()
    endif()
    if(NOT target_folder IN_LIST allowed_${folder})
      set(may "${allowed_${folder}}")
      if(may STREQUAL "")
        set(may "nothing outside itself")
      endif()
      string(REPLACE ";" ", " may "${may}")
      string(APPEND problems
        "core/${source} includes \"${target}\" (core/${inside}): ${folder}/ may include ${may}\n")
    endif()
  endforeach()
endforeach()

if(NOT problems STREQUAL "")
  string(REPLACE ";" " <- " shown "${order}")
  message(FATAL_ERROR "core/ breaks its layer order (${shown}; ports from anywhere):\n${problems}")
endif()
list(LENGTH sources count)
message(STATUS "core/ keeps its layer order: ${count} files checked")
