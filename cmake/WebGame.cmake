# The browser build's program (included by CMakeLists.txt under Emscripten): popfill.html,
# popfill.js, popfill.wasm and popfill.data, the packed assets/ folder and the UI font.
# scripts/web builds it and lays the page out in build/web/.

# The browser has no fontconfig and no system fonts: the face fontconfig picks on the desktop
# (Debian's fonts-dejavu-core) is packed with the data (engine/ui/FontMatchWeb.cpp).
set(POPFILL_WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" CACHE FILEPATH
    "DejaVu Sans Bold, packed as the UI font of the browser build")
if(NOT EXISTS "${POPFILL_WEB_FONT}")
  message(FATAL_ERROR "No UI font at ${POPFILL_WEB_FONT}: install fonts-dejavu-core")
endif()
# The page around the canvas: the game's own page (web/shell.html) once there is one, else a
# bare one that only fills the window with the canvas. -DPOPFILL_WEB_SHELL_FILE=FILE picks
# another. The choice is made again whenever web/ changes, so a shell that arrives later is
# used; an older build folder's cached choice is dropped for the same reason.
unset(POPFILL_WEB_SHELL CACHE)
set(POPFILL_WEB_SHELL_FILE "" CACHE FILEPATH
    "Emscripten shell file the page is made from ({{{ SCRIPT }}} marks the game's script)")
if(POPFILL_WEB_SHELL_FILE)
  set(POPFILL_WEB_SHELL "${POPFILL_WEB_SHELL_FILE}")
elseif(EXISTS "${CMAKE_SOURCE_DIR}/web/shell.html")
  set(POPFILL_WEB_SHELL "${CMAKE_SOURCE_DIR}/web/shell.html")
else()
  set(POPFILL_WEB_SHELL "${CMAKE_SOURCE_DIR}/src/app/web/minimal-shell.html")
endif()
if(IS_DIRECTORY "${CMAKE_SOURCE_DIR}/web")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web")
else()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}")
endif()
set(POPFILL_WEB_PRE_JS "${CMAKE_SOURCE_DIR}/src/app/web/pre.js")

# main() and what must be linked ahead of the C library (MuslMapFileWeb.cpp).
file(GLOB _popfill_web_program_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/app/*Web.cpp")
add_executable(popfill ${_popfill_web_program_sources})
set_target_properties(popfill PROPERTIES SUFFIX ".html")
# main() drives SDL itself: the event watch and the hints.
target_link_libraries(popfill PRIVATE popfill_app PkgConfig::SDL2)
add_dependencies(popfill popfill_translations)
# Emscripten's clang 14 runs the routines on <experimental/coroutine> (engine/time/Coroutine.h)
# and says so at every coroutine; and it takes a routine that starts itself again
# (EnemyFireScript::waitAndShoot) for endless recursion, though the call only makes a new
# suspended coroutine. Neither says anything about the code, and CI builds with -Werror.
set(_popfill_web_cxx_options ${POPFILL_WEB_COMPILE_OPTIONS}
  -Wno-deprecated-experimental-coroutine -Wno-infinite-recursion)
foreach(_target popfill_engine popfill_game popfill_app popfill)
  target_compile_options(${_target} PRIVATE ${_popfill_web_cxx_options})
endforeach()
# What the page packs into popfill.data, as SOURCE@PATH-IN-THE-PAGE: the game's data, the UI
# font and the translations (cmake/Translations.cmake compiles them into <build>/locale before
# the link). More packed files go on this list.
set(POPFILL_WEB_PRELOAD
  "${CMAKE_SOURCE_DIR}/assets@/assets"
  "${POPFILL_WEB_FONT}@/fonts/DejaVuSans-Bold.ttf")
if(POPFILL_MO_FILES)
  list(APPEND POPFILL_WEB_PRELOAD "${CMAKE_BINARY_DIR}/locale@/locale")
endif()
set(_popfill_web_link_options ${POPFILL_WEB_LINK_OPTIONS})
set(_popfill_web_packed)
foreach(_item ${POPFILL_WEB_PRELOAD})
  list(APPEND _popfill_web_link_options "SHELL:--preload-file ${_item}")
  string(REGEX REPLACE "@[^@]*$" "" _source "${_item}")
  if(_source STREQUAL "${CMAKE_BINARY_DIR}/locale")
    list(APPEND _popfill_web_packed ${POPFILL_MO_FILES})  # made by the build, not there yet
  elseif(IS_DIRECTORY "${_source}")
    file(GLOB_RECURSE _files CONFIGURE_DEPENDS "${_source}/*")
    list(APPEND _popfill_web_packed ${_files})
  else()
    list(APPEND _popfill_web_packed "${_source}")
  endif()
endforeach()
target_link_options(popfill PRIVATE
  ${_popfill_web_link_options}
  "SHELL:--pre-js ${POPFILL_WEB_PRE_JS}"
  "SHELL:--shell-file ${POPFILL_WEB_SHELL}")
# The packed data and the page are inputs the linker does not know of.
set_property(TARGET popfill APPEND PROPERTY LINK_DEPENDS
  ${_popfill_web_packed} "${POPFILL_WEB_PRE_JS}" "${POPFILL_WEB_SHELL}")
