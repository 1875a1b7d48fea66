# Cross-compiles for the browser with Debian's Emscripten, against the libraries that
# scripts/web-deps built from Debian's source packages:
#
#   emcmake cmake -S . -B build/web -DCMAKE_TOOLCHAIN_FILE=cmake/web-toolchain.cmake
#
# The library cache is build/web-deps/<emscripten version> next to this checkout, or
# POPFILL_WEB_DEPS (a CMake or environment variable). Everything is looked up there and in
# Emscripten's own sysroot, never in the host's /usr.
include_guard(GLOBAL)

if(DEFINED ENV{EMSCRIPTEN} AND NOT "$ENV{EMSCRIPTEN}" STREQUAL "")
  set(_popfill_em_root "$ENV{EMSCRIPTEN}")
else()
  set(_popfill_em_root "/usr/share/emscripten")
endif()

if(NOT POPFILL_WEB_DEPS)
  if(DEFINED ENV{POPFILL_WEB_DEPS} AND NOT "$ENV{POPFILL_WEB_DEPS}" STREQUAL "")
    set(POPFILL_WEB_DEPS "$ENV{POPFILL_WEB_DEPS}")
  else()
    file(STRINGS "${_popfill_em_root}/emscripten-version.txt" _popfill_em_version LIMIT_COUNT 1)
    string(REPLACE "\"" "" _popfill_em_version "${_popfill_em_version}")
    set(POPFILL_WEB_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/web-deps/${_popfill_em_version}")
  endif()
endif()
get_filename_component(POPFILL_WEB_DEPS "${POPFILL_WEB_DEPS}" ABSOLUTE)
set(POPFILL_WEB_PREFIX "${POPFILL_WEB_DEPS}/prefix")
# scripts/web-deps itself builds the libraries with this file, before they exist.
if(NOT EXISTS "${POPFILL_WEB_PREFIX}/lib/pkgconfig/sdl2.pc" AND NOT "$ENV{POPFILL_WEB_DEPS_BUILDING}")
  message(FATAL_ERROR "No web libraries in ${POPFILL_WEB_DEPS}: run scripts/web-deps first")
endif()
# try_compile projects read this file again; they need the same cache.
set(ENV{POPFILL_WEB_DEPS} "${POPFILL_WEB_DEPS}")

# Emscripten's system libraries come prebuilt with the package. We use our own frozen copy of
# that cache, from which scripts/web-deps removed the CMake package that would turn
# find_package(SDL2) into Emscripten's downloaded SDL port. Frozen, emcc can neither build into
# it nor fetch a port: asking for one (-sUSE_SDL=2, -sUSE_ZLIB=1, ...) fails at once.
set(POPFILL_WEB_EM_CACHE "${POPFILL_WEB_DEPS}/emcache")
set(ENV{EM_CACHE} "${POPFILL_WEB_EM_CACHE}")
set(ENV{EM_FROZEN_CACHE} "1")
# Emscripten's JS optimizer needs Debian's node-acorn from /usr/share/nodejs, which a node
# that did not come from Debian does not search. emcc runs on Debian's python3, the one the
# package depends on, rather than whichever python3 comes first on PATH.
set(POPFILL_WEB_NODE_PATH "/usr/share/nodejs")
set(ENV{NODE_PATH} "${POPFILL_WEB_NODE_PATH}")
set(ENV{EMSDK_PYTHON} "/usr/bin/python3")
# Only our prefix: the host's .pc files describe x86-64 libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${POPFILL_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

include("${_popfill_em_root}/cmake/Modules/Platform/Emscripten.cmake")

# Our prefix goes first, so its SDL2 config wins over anything in Emscripten's sysroot.
list(PREPEND CMAKE_FIND_ROOT_PATH "${POPFILL_WEB_PREFIX}")
set(OPENSSL_USE_STATIC_LIBS TRUE)

# The environment above only holds while CMake configures; the build runs emcc again, so every
# compile and link carries the same cache settings.
set(_popfill_em_env env "EM_CACHE=${POPFILL_WEB_EM_CACHE}" "EM_FROZEN_CACHE=1"
  "NODE_PATH=${POPFILL_WEB_NODE_PATH}" "EMSDK_PYTHON=/usr/bin/python3")
foreach(_lang C CXX)
  set(CMAKE_${_lang}_COMPILER_LAUNCHER ${_popfill_em_env})
  set(CMAKE_${_lang}_LINKER_LAUNCHER ${_popfill_em_env})
endforeach()

# The options a program of ours links with; kept apart so that changing them does not
# rebuild the libraries (scripts/web-deps keys each library on this file only).
include("${CMAKE_CURRENT_LIST_DIR}/web-options.cmake")
