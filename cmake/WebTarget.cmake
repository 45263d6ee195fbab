# The game in the browser page: gallop.js, gallop.wasm and gallop.data (the data folder and
# the font at the paths the game reads them from).
set(GALLOP_WEB_FLAVOUR "web" CACHE STRING "web: the page; node: the headless game under node")
add_executable(gallop ${PROJECT_SOURCE_DIR}/src/app/web/web_main.cpp)
target_link_libraries(gallop PRIVATE gallop_app gallop_cli11)
gallop_warnings(gallop)
target_compile_definitions(gallop PRIVATE GALLOP_DATA_DIR="/data")
target_link_options(gallop PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sSTACK_SIZE=1048576
  -lidbfs.js -sFORCE_FILESYSTEM=1
  "SHELL:-sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,ccall]"
  # SDL 2.26's audio calls these from JavaScript; this emscripten no longer includes them unasked.
  "SHELL:-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[$autoResumeAudioContext,$dynCall]"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data@/data"
  "SHELL:--preload-file ${GALLOP_WEB_FONTS}/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  "SHELL:--preload-file ${GALLOP_WEB_FONTS}/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
