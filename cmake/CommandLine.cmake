# The manual page and the bash completion of the command line.

configure_file(${CMAKE_SOURCE_DIR}/resources/man/kalmeto.1.in ${CMAKE_BINARY_DIR}/kalmeto.1 @ONLY)
# Installed compressed, without a time stamp in the gzip header so that two
# builds give the same file.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/kalmeto.1.gz
  COMMAND gzip -9 -n -f -k kalmeto.1
  DEPENDS ${CMAKE_BINARY_DIR}/kalmeto.1
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Compressing the manual page")
add_custom_target(kalmeto_manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/kalmeto.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/kalmeto.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# bash-completion loads a command's completion on demand from this folder.
install(FILES ${CMAKE_SOURCE_DIR}/resources/completion/kalmeto
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
