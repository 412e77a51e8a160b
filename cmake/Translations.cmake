# The catalogues of the program's texts in other languages than Russian, the
# language they are written in: translations/kalmeto_<language>.ts, compiled
# by lrelease into translations/ beside the program (its data folder) and
# installed with the data. "cmake --build build --target update_translations"
# (lupdate) adds the texts marked in the code, Tr(context, text) in core/ and
# tr() in gui/, to the catalogues; the test translations.complete fails while
# one of them lacks its translation.
set(KALMETO_TRANSLATIONS ${CMAKE_SOURCE_DIR}/translations/kalmeto_en.ts)
file(GLOB_RECURSE KALMETO_TRANSLATED_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/core/*.cpp ${CMAKE_SOURCE_DIR}/core/*.h
  ${CMAKE_SOURCE_DIR}/gui/*.cpp ${CMAKE_SOURCE_DIR}/gui/*.h)
list(APPEND KALMETO_TRANSLATED_SOURCES ${CMAKE_SOURCE_DIR}/main.cpp)
# What lupdate is told, the same for the test.
set(KALMETO_LUPDATE_OPTIONS -tr-function-alias translate+=Tr -locations none -source-language ru_RU -no-ui-lines)
set_source_files_properties(${KALMETO_TRANSLATIONS} PROPERTIES OUTPUT_LOCATION ${CMAKE_BINARY_DIR}/translations)
qt_add_translations(kalmeto TS_FILES ${KALMETO_TRANSLATIONS}
  SOURCES ${KALMETO_TRANSLATED_SOURCES}
  INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/core ${CMAKE_SOURCE_DIR}/gui
  LUPDATE_OPTIONS ${KALMETO_LUPDATE_OPTIONS}
  QM_FILES_OUTPUT_VARIABLE KALMETO_QM_FILES)
install(FILES ${KALMETO_QM_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/kalmeto/translations)
