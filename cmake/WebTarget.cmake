# The game in the browser page: page/gallop.js, gallop.wasm and gallop.data (the data folder
# and the font at the paths the game reads them from).
add_executable(gallop-page ${PROJECT_SOURCE_DIR}/src/app/web/web_main.cpp)
set_target_properties(gallop-page PROPERTIES OUTPUT_NAME gallop RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/page)
target_link_libraries(gallop-page PRIVATE gallop_app gallop_cli11)
gallop_warnings(gallop-page)
target_compile_definitions(gallop-page PRIVATE GALLOP_DATA_DIR="/data")
target_link_options(gallop-page PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sSTACK_SIZE=1048576
  -lidbfs.js -sFORCE_FILESYSTEM=1
  # The page's side of the save (IndexedDB copies), see the file.
  "SHELL:--js-library ${PROJECT_SOURCE_DIR}/src/app/web/web_page.js"
  "SHELL:-sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,ccall]"
  # SDL 2.26's audio calls these from JavaScript; this emscripten no longer includes them unasked.
  "SHELL:-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[$autoResumeAudioContext,$dynCall]"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data@/data"
  "SHELL:--preload-file ${GALLOP_WEB_FONTS}/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  "SHELL:--preload-file ${GALLOP_WEB_FONTS}/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
set_property(TARGET gallop-page APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/src/app/web/web_page.js)

# The simulation frame benchmark under node (bench/web_sim.sh): scripts/web.sh bench.
add_executable(gallop-sim-frames ${PROJECT_SOURCE_DIR}/bench/web/sim_frames.cpp)
set_target_properties(gallop-sim-frames PROPERTIES OUTPUT_NAME sim_frames)
target_link_libraries(gallop-sim-frames PRIVATE gallop_app)
target_compile_definitions(gallop-sim-frames PRIVATE GALLOP_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
target_link_options(gallop-sim-frames PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sSTACK_SIZE=1048576)

# The same benchmark in a browser page (bench/web/sim_page.mjs): the data preloaded.
add_executable(gallop-sim-frames-page ${PROJECT_SOURCE_DIR}/bench/web/sim_frames.cpp)
set_target_properties(gallop-sim-frames-page PROPERTIES OUTPUT_NAME sim_frames RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/sim-page)
target_link_libraries(gallop-sim-frames-page PRIVATE gallop_app)
target_compile_definitions(gallop-sim-frames-page PRIVATE GALLOP_DATA_DIR="/data")
target_link_options(gallop-sim-frames-page PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sSTACK_SIZE=1048576
  -sEXIT_RUNTIME=1 "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data@/data")
