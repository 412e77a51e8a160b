# Desktop integration: the program's icon, the system desktop entry and the
# ".biz" MIME type. The program itself registers the type for the user at
# start (in the XDG folders of the home); these rules do it system-wide for an
# installation.
option(KALMETO_UPDATE_DESKTOP_DATABASES
  "Refresh the MIME and desktop databases of the prefix after installing" ON)

set(_kalmeto_res ${CMAKE_SOURCE_DIR}/resources)

# Beside the program in the build tree, like the data: the registration copies
# it into the user's icon theme.
configure_file(${_kalmeto_res}/icons/kalmeto.svg ${CMAKE_BINARY_DIR}/kalmeto.svg COPYONLY)

install(FILES ${_kalmeto_res}/icons/kalmeto.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/kalmeto)
install(FILES ${_kalmeto_res}/desktop/kalmeto.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_kalmeto_res}/desktop/kalmeto-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kalmeto.xml)
install(FILES ${_kalmeto_res}/icons/kalmeto.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${_kalmeto_res}/icons/kalmeto-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kalmeto.png)
endforeach()

if(KALMETO_UPDATE_DESKTOP_DATABASES)
  # Only for a real installation: a staged one (DESTDIR) is refreshed by the
  # package's own scripts on the target system.
  install(CODE "set(_kalmeto_datadir \"${CMAKE_INSTALL_DATADIR}\")")
  install(CODE [[
    if("$ENV{DESTDIR}" STREQUAL "")
      if(IS_ABSOLUTE "${_kalmeto_datadir}")
        set(_share "${_kalmeto_datadir}")
      else()
        set(_share "${CMAKE_INSTALL_PREFIX}/${_kalmeto_datadir}")
      endif()
      find_program(_kalmeto_umd update-mime-database)
      if(_kalmeto_umd)
        execute_process(COMMAND "${_kalmeto_umd}" "${_share}/mime" RESULT_VARIABLE _r OUTPUT_QUIET ERROR_QUIET)
      endif()
      find_program(_kalmeto_udd update-desktop-database)
      if(_kalmeto_udd)
        execute_process(COMMAND "${_kalmeto_udd}" "${_share}/applications" RESULT_VARIABLE _r OUTPUT_QUIET ERROR_QUIET)
      endif()
    endif()
  ]])
endif()
