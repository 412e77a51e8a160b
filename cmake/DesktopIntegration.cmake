# Desktop integration: the program's icon, the system desktop entry, the
# ".biz" MIME type and the AppStream metadata software centres show. The program itself registers the type for the user at
# start (in the XDG folders of the home); these rules do it system-wide for an
# installation.
option(KALMETO_UPDATE_DESKTOP_DATABASES
  "Refresh the MIME and desktop databases of the prefix after installing" ON)

set(_kalmeto_res ${CMAKE_SOURCE_DIR}/resources)
# The desktop entry's name and the AppStream id; the per-user registration
# writes an entry of the same name, which then stands in for the system one.
set(KALMETO_APP_ID ru.kalmeto.Kalmeto)

# Beside the program in the build tree, like the data: the registration copies
# it into the user's icon theme.
configure_file(${_kalmeto_res}/icons/kalmeto.svg ${CMAKE_BINARY_DIR}/kalmeto.svg COPYONLY)

install(FILES ${_kalmeto_res}/icons/kalmeto.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/kalmeto)
install(FILES ${_kalmeto_res}/desktop/${KALMETO_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_kalmeto_res}/desktop/kalmeto-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kalmeto.xml)
install(FILES ${_kalmeto_res}/icons/kalmeto.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${_kalmeto_res}/icons/kalmeto-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kalmeto.png)
endforeach()

# The screenshot of the main window ships with the program. The metadata
# takes a screenshot only by a web address: it names none until the picture
# is published at one.
set(_kalmeto_shot ${_kalmeto_res}/screenshots/main-window.png)
configure_file(${_kalmeto_res}/desktop/${KALMETO_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/${KALMETO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${KALMETO_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_kalmeto_shot} DESTINATION ${CMAKE_INSTALL_DATADIR}/kalmeto/screenshots)

if(KALMETO_UPDATE_DESKTOP_DATABASES)
  # Only for a real installation: a staged one (DESTDIR, which the package
  # build sets too) is refreshed by the package's triggers on the target system.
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
