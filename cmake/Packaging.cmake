# The Debian package: `cpack -G DEB` in a build tree (scripts/package makes a
# Release build for it). It holds what `cmake --install` installs, under /usr.

# The package's changelog and copyright, which every Debian package carries.
string(SUBSTRING ${KALMETO_RELEASE_DATE} 0 4 _year)
string(SUBSTRING ${KALMETO_RELEASE_DATE} 5 2 _month)
string(SUBSTRING ${KALMETO_RELEASE_DATE} 8 2 _day)
execute_process(COMMAND date -u -R -d "${_year}-${_month}-${_day} 12:00:00"
  OUTPUT_VARIABLE KALMETO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _date_rc)
if(NOT _date_rc EQUAL 0)
  message(FATAL_ERROR "date could not read the release date ${KALMETO_RELEASE_DATE}")
endif()
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9 -n -f -k changelog
  DEPENDS ${CMAKE_BINARY_DIR}/changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Compressing the package changelog")
add_custom_target(kalmeto_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${CMAKE_SOURCE_DIR}/resources/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalmeto)
set(CPACK_PACKAGE_VENDOR Kalmeto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kalmeto <support@kalmeto.ru>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install rules then see DESTDIR and leave the caches of the build
# machine alone.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kalmeto.ru/)
# The libraries from the binary; beside them the SVG plugin for the icon and a
# font the windows are laid out for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, fonts-liberation2 | fonts-dejavu-core")
# Russian texts in Qt's own dialogs; the help page and web addresses open
# through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[economic efficiency of producing and selling a product
Kalmeto is a calculator for the preliminary assessment of the economic
efficiency of producing and selling one product. A small business owner
describes the working calendar, the product with its batch and price and
eleven pages of costs; the program shows the cost per unit and per period,
revenue and net profit, the break-even batch, the payback of the investments
and a pie chart of costs by category. Projects are kept in .biz files. The
interface is in Russian.
.
Kalmeto - программа предварительного расчета экономической эффективности
производства и реализации продукции: себестоимость, выручка и чистая прибыль
по периодам, точка безубыточности, срок окупаемости вложений и диаграмма
затрат по категориям.]=])
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/resources/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
