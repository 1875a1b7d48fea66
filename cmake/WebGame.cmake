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
# The page around the canvas: the game's own page (web/shell.html: loading bar, fullscreen
# button, error screen), else a bare one that only fills the window with the canvas.
if(EXISTS "${CMAKE_SOURCE_DIR}/web/shell.html")
  set(_popfill_default_shell "${CMAKE_SOURCE_DIR}/web/shell.html")
else()
  set(_popfill_default_shell "${CMAKE_SOURCE_DIR}/src/app/web/minimal-shell.html")
endif()
set(POPFILL_WEB_SHELL "${_popfill_default_shell}" CACHE FILEPATH
    "Emscripten shell file the page is made from ({{{ SCRIPT }}} marks the game's script)")
set(POPFILL_WEB_PRE_JS "${CMAKE_SOURCE_DIR}/src/app/web/pre.js")

add_executable(popfill src/app/MainWeb.cpp)
set_target_properties(popfill PROPERTIES SUFFIX ".html")
# main() drives SDL itself: the event watch and the hints.
target_link_libraries(popfill PRIVATE popfill_app PkgConfig::SDL2)
# Emscripten's clang 14 runs the routines on <experimental/coroutine> (engine/time/Coroutine.h)
# and says so at every coroutine; and it takes a routine that starts itself again
# (EnemyFireScript::waitAndShoot) for endless recursion, though the call only makes a new
# suspended coroutine. Neither says anything about the code, and CI builds with -Werror.
set(_popfill_web_cxx_options ${POPFILL_WEB_COMPILE_OPTIONS}
  -Wno-deprecated-experimental-coroutine -Wno-infinite-recursion)
foreach(_target popfill_engine popfill_game popfill_app popfill)
  target_compile_options(${_target} PRIVATE ${_popfill_web_cxx_options})
endforeach()
target_link_options(popfill PRIVATE
  ${POPFILL_WEB_LINK_OPTIONS}
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${POPFILL_WEB_FONT}@/fonts/DejaVuSans-Bold.ttf"
  "SHELL:--pre-js ${POPFILL_WEB_PRE_JS}"
  "SHELL:--shell-file ${POPFILL_WEB_SHELL}")
# The packed data and the page are inputs the linker does not know of.
file(GLOB_RECURSE _popfill_web_assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
set_property(TARGET popfill APPEND PROPERTY LINK_DEPENDS
  ${_popfill_web_assets} "${POPFILL_WEB_FONT}" "${POPFILL_WEB_PRE_JS}" "${POPFILL_WEB_SHELL}")
