# The browser build's libraries: built with emscripten by scripts/web.sh into GALLOP_WEB_DEPS
# (lib/<name> prefixes) from Debian 12's sources, header-only ones unpacked from Debian 12's
# packages (pkg/<package>/usr/include). The targets carry the desktop build's names.
set(GALLOP_WEB_DEPS "" CACHE PATH "scripts/web.sh's library cache")
if(NOT IS_DIRECTORY "${GALLOP_WEB_DEPS}/lib")
  message(FATAL_ERROR "GALLOP_WEB_DEPS='${GALLOP_WEB_DEPS}' holds no libraries: build with scripts/web.sh")
endif()
set(web_lib ${GALLOP_WEB_DEPS}/lib)
set(web_pkg ${GALLOP_WEB_DEPS}/pkg)

# Exceptions are WebAssembly's own; the libraries were built the same way.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

function(gallop_web_target name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ARG_INCLUDES}" INTERFACE_LINK_LIBRARIES "${ARG_LIBS}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

gallop_web_target(Threads::Threads)
gallop_web_target(SDL2::SDL2 INCLUDES ${web_lib}/sdl2/include/SDL2 LIBS ${web_lib}/sdl2/lib/libSDL2.a)
gallop_web_target(PkgConfig::SDL2_MIXER INCLUDES ${web_lib}/mixer/include/SDL2
  LIBS ${web_lib}/mixer/lib/libSDL2_mixer.a)
gallop_web_target(SQLite::SQLite3 INCLUDES ${web_lib}/sqlite/include LIBS ${web_lib}/sqlite/lib/libsqlite3.a)
gallop_web_target(fmt::fmt INCLUDES ${web_pkg}/libfmt-dev/usr/include DEFINES FMT_HEADER_ONLY)
# Debian's spdlog is set up for an external fmt; here both are header-only.
gallop_web_target(spdlog::spdlog INCLUDES ${web_pkg}/libspdlog-dev/usr/include LIBS fmt::fmt
  DEFINES SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
gallop_web_target(tomlplusplus::tomlplusplus INCLUDES ${web_pkg}/libtomlplusplus-dev/usr/include
  DEFINES TOML_HEADER_ONLY=1)
gallop_web_target(nlohmann_json::nlohmann_json INCLUDES ${web_pkg}/nlohmann-json3-dev/usr/include)

add_library(gallop_bullet INTERFACE)
target_include_directories(gallop_bullet SYSTEM INTERFACE ${web_lib}/bullet/include/bullet)
target_link_libraries(gallop_bullet INTERFACE ${web_lib}/bullet/lib/libBulletDynamics.a
  ${web_lib}/bullet/lib/libBulletCollision.a ${web_lib}/bullet/lib/libLinearMath.a)

add_library(gallop_glm INTERFACE)
target_include_directories(gallop_glm SYSTEM INTERFACE ${web_pkg}/libglm-dev/usr/include)
target_compile_definitions(gallop_glm INTERFACE GLM_ENABLE_EXPERIMENTAL GLM_FORCE_SILENT_WARNINGS)

add_library(gallop_cli11 INTERFACE)
target_include_directories(gallop_cli11 SYSTEM INTERFACE ${web_pkg}/libcli11-dev/usr/include)

# Debian ships stb's implementations as a shared library; here they are one object of ours.
set(stb_impl ${CMAKE_BINARY_DIR}/stb_impl.c)
file(WRITE ${stb_impl} "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb/stb_image_write.h>\n"
  "#define STB_RECT_PACK_IMPLEMENTATION\n#include <stb/stb_rect_pack.h>\n"
  "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb/stb_truetype.h>\n")
add_library(gallop_stb_impl STATIC ${stb_impl})
target_include_directories(gallop_stb_impl SYSTEM PRIVATE ${web_pkg}/libstb-dev/usr/include)
add_library(gallop_stb INTERFACE)
target_include_directories(gallop_stb SYSTEM INTERFACE ${web_pkg}/libstb-dev/usr/include)
target_link_libraries(gallop_stb INTERFACE gallop_stb_impl)

set(GALLOP_WEB_FONTS ${web_pkg}/fonts-dejavu-core/usr/share/fonts/truetype/dejavu)
