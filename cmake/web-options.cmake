# Compile and link options a browser build of the game needs (see docs/WEB.md); the
# libraries themselves are built without them. cmake/web-toolchain.cmake includes this file.
#
# WebGL 2 is OpenGL ES 3.0; OpenAL is Emscripten's own JS library; IDBFS keeps the data folder
# in the browser's IndexedDB. The game catches exceptions, which Emscripten only supports with
# -fexceptions on both compile and link. Debian's emcc breaks when it minifies the .html at -O1
# and above (it passes htmlmin a nested argument list), so the page is left as written.
set(POPFILL_WEB_COMPILE_OPTIONS -fexceptions)
set(POPFILL_WEB_LINK_OPTIONS
  -fexceptions
  -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sFULL_ES3=1
  -sALLOW_MEMORY_GROWTH=1
  -lopenal -lidbfs.js
  -sMINIFY_HTML=0)
