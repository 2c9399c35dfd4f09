# The Debian package: `cpack -G DEB` in a build tree (scripts/package.sh builds one and runs it).
# It installs under /usr as `cmake --install` lays the program out, with the calibration files as
# configuration in /etc/orvalt (see data/CMakeLists.txt), so that a recalibrated bench keeps its
# files through an upgrade.
set(CPACK_PACKAGE_NAME orvalt)
set(CPACK_PACKAGE_VENDOR "Orvalt")
set(CPACK_PACKAGE_CONTACT "Orvalt maintainers <maintainers@orvalt.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Front end of the Orvalt electronic-ballast tester")
# Each line of the long description stays within the 80 columns the package tools show.
set(CPACK_PACKAGE_DESCRIPTION
    "Orvalt drives the Orvalt electronic-ballast tester over a serial line: the
input, output, start and input-start tests, their result pages and printed
reports, and one product's results in a .vlk document. It speaks Chinese and
English, exports results as JSON or CSV, and comes with orvalt-analyze, which
re-analyzes saved frames, and orvalt-sim, a simulated tester.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvalt.invalid/")
# The libraries the programs link come from dpkg-shlibdeps (libqt6gui6 brings the platform
# plugins along); what they show besides: the fonts of the Chinese and the fixed-pitch texts, and
# the toolkit's own Chinese dialog texts; the results history's SQLite driver, which is loaded
# rather than linked, and the PostgreSQL driver for a plant that collects its benches in one
# database.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-liberation, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libqt6sql6-psql")
# Registering the document type, the desktop entry and the icon is left to the triggers of
# shared-mime-info, desktop-file-utils and the icon cache.
configure_file(${CMAKE_CURRENT_LIST_DIR}/conffiles ${CMAKE_BINARY_DIR}/packaging/conffiles COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION share/doc/orvalt)

# The changelog and the manual pages, compressed as Debian wants them: the most, and without a
# time stamp, so the same sources give the same package.
find_program(ORVALT_GZIP gzip REQUIRED)
set(compressed "")
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(gzipped_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${gzipped_changelog}
    COMMAND ${ORVALT_GZIP} -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${gzipped_changelog}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog ${CMAKE_CURRENT_LIST_DIR}/changelog.in VERBATIM)
list(APPEND compressed ${gzipped_changelog})
install(FILES ${gzipped_changelog} DESTINATION share/doc/orvalt)
foreach(page orvalt orvalt-sim orvalt-analyze)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/man/${page}.1 ${CMAKE_BINARY_DIR}/packaging/man/${page}.1 @ONLY)
  set(gzipped ${CMAKE_BINARY_DIR}/packaging/man/${page}.1.gz)
  add_custom_command(OUTPUT ${gzipped}
      COMMAND ${ORVALT_GZIP} -9nc ${CMAKE_BINARY_DIR}/packaging/man/${page}.1 > ${gzipped}
      DEPENDS ${CMAKE_BINARY_DIR}/packaging/man/${page}.1 ${CMAKE_CURRENT_LIST_DIR}/man/${page}.1 VERBATIM)
  list(APPEND compressed ${gzipped})
  install(FILES ${gzipped} DESTINATION share/man/man1)
endforeach()
add_custom_target(orvalt_package_documents ALL DEPENDS ${compressed})

include(CPack)
