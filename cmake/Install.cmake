# What `cmake --install <build> [--prefix DIR]` puts where, and the Debian package that CPack
# makes of it (`cpack --preset package`, after building the `package` preset). Included from
# the top-level CMakeLists.txt once the popfill target exists; POPFILL_DATA_DESTINATION comes
# from there.
#
#   <bindir>/popfill                                   the game (games/ in the package)
#   <data dir>/                                        assets/ without the text drawings
#   share/applications/io.github.popfill.Popfill.desktop
#   share/metainfo/io.github.popfill.Popfill.metainfo.xml
#   share/icons/hicolor/<N>x<N>/apps/popfill.png, scalable/apps/popfill.svg
#   share/man/man6/popfill.6.gz
#   share/doc/popfill/                                 copyright, changelog.gz, README.md,
#                                                      THIRD_PARTY_NOTICES.md

set(POPFILL_APP_ID io.github.popfill.Popfill)

install(TARGETS popfill RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY assets/ DESTINATION ${POPFILL_DATA_DESTINATION}
        PATTERN "*.txt" EXCLUDE)
install(FILES packaging/${POPFILL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${POPFILL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Made by tools/make_icons.py from the first level's picture.
install(DIRECTORY packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The man page names the data folder this build uses. Man pages and changelogs go in
# compressed, as Debian wants them; -n keeps the file name and time out of the gzip header, so
# the same input gives the same package.
configure_file(packaging/popfill.6.in ${CMAKE_BINARY_DIR}/packaging/popfill.6 @ONLY)
find_program(POPFILL_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/popfill.6.gz
  COMMAND sh -c "'${POPFILL_GZIP}' -9nc popfill.6 > popfill.6.gz"
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/popfill.6
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
  VERBATIM)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND sh -c "'${POPFILL_GZIP}' -9nc '${CMAKE_SOURCE_DIR}/packaging/changelog' > changelog.gz"
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
  VERBATIM)
add_custom_target(popfill_docs ALL
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/popfill.6.gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/popfill.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES packaging/copyright README.md THIRD_PARTY_NOTICES.md
              ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package. Its file layout is the install above under CMAKE_INSTALL_PREFIX, which
# is what the binary was built to look in; the `package` preset sets /usr, games/ and
# share/games/popfill as Debian's policy for games asks.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME popfill)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The popfill developers")
# The package's Maintainer field. The default is a placeholder; whoever builds packages for
# others sets their own: -DPOPFILL_PACKAGE_CONTACT="Name <address>".
set(POPFILL_PACKAGE_CONTACT "The popfill developers <popfill@example.org>" CACHE STRING
    "Maintainer of the Debian package: Name <address>")
set(CPACK_PACKAGE_CONTACT "${POPFILL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual puzzle game: press and hold to fill a pixel-art picture")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Each level of popfill is a pixel-art picture laid out as a grid of small cubes.\n"
  "Press and hold: a cylinder grows from the touched point and pops every cube it\n"
  "touches, filling the picture in colour. Enemies roam the field, and one that\n"
  "touches the growing shape loses the level; fill thresholds remove them one by\n"
  "one, and filling 99% of the picture wins. There are 57 pictures.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
