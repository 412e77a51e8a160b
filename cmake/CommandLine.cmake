# The manual pages (English, and Russian beside it) and the bash completion of
# the command line.

# Each page is installed compressed, without a time stamp in the gzip header
# so that two builds give the same file.
set(_kalmeto_manpages "")
foreach(_page kalmeto kalmeto.ru)
  configure_file(${CMAKE_SOURCE_DIR}/resources/man/${_page}.1.in ${CMAKE_BINARY_DIR}/${_page}.1 @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${_page}.1.gz
    COMMAND gzip -9 -n -f -k ${_page}.1
    DEPENDS ${CMAKE_BINARY_DIR}/${_page}.1
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Compressing the manual page ${_page}.1")
  list(APPEND _kalmeto_manpages ${CMAKE_BINARY_DIR}/${_page}.1.gz)
endforeach()
add_custom_target(kalmeto_manpage ALL DEPENDS ${_kalmeto_manpages})
install(FILES ${CMAKE_BINARY_DIR}/kalmeto.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/kalmeto.ru.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1 RENAME kalmeto.1.gz)

# bash-completion loads a command's completion on demand from this folder.
install(FILES ${CMAKE_SOURCE_DIR}/resources/completion/kalmeto
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
