# The game's texts in other languages. Each po/<language>.po is checked and compiled by msgfmt
# (package gettext) into <build>/locale/<language>/LC_MESSAGES/popfill.mo, where the game finds
# it next to its binary as it finds assets/, and installed to
# <localedir>/<language>/LC_MESSAGES/popfill.mo. scripts/update-po makes po/popfill.pot from
# the sources and merges it into the .po files.
#
# Sets POPFILL_LANGUAGES (the shipped languages besides English, from the .po files),
# POPFILL_FULL_LOCALE_DIR and POPFILL_LOCALE_DIR_FROM_BINDIR, and the target
# popfill_translations.

find_program(POPFILL_MSGFMT msgfmt REQUIRED)
file(GLOB POPFILL_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
list(SORT POPFILL_PO_FILES)

set(POPFILL_LANGUAGES "")
set(POPFILL_MO_FILES "")
foreach(po IN LISTS POPFILL_PO_FILES)
  get_filename_component(language ${po} NAME_WE)
  list(APPEND POPFILL_LANGUAGES ${language})
  set(dir ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES)
  # --check: the header, and that every format string keeps its directives; a broken
  # catalogue fails the build instead of the game.
  add_custom_command(
    OUTPUT ${dir}/popfill.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${POPFILL_MSGFMT} --check -o ${dir}/popfill.mo ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${language} catalogue"
    VERBATIM)
  list(APPEND POPFILL_MO_FILES ${dir}/popfill.mo)
  install(FILES ${dir}/popfill.mo DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
endforeach()
add_custom_target(popfill_translations ALL DEPENDS ${POPFILL_MO_FILES})

# As with the data folder: found relative to the binary first, then at the full path.
set(POPFILL_FULL_LOCALE_DIR "${CMAKE_INSTALL_FULL_LOCALEDIR}")
file(RELATIVE_PATH POPFILL_LOCALE_DIR_FROM_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}"
     "${POPFILL_FULL_LOCALE_DIR}")
