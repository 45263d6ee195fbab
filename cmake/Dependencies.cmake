# Every third-party library comes from Debian packages (scripts/install-deps.sh); the
# browser build's are built by scripts/web.sh.
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/WebDependencies.cmake)
  return()
endif()
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Bullet REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(tomlplusplus REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(CLI11 CONFIG QUIET)
find_package(SDL2 REQUIRED)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# Bullet's config exports plain variables; wrap them so its headers count as system headers.
add_library(gallop_bullet INTERFACE)
target_include_directories(gallop_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(gallop_bullet INTERFACE BulletDynamics BulletCollision LinearMath)
target_link_directories(gallop_bullet INTERFACE ${BULLET_LIBRARY_DIRS})

# GLM is header-only; its Debian config is not always usable, so add the path directly.
add_library(gallop_glm INTERFACE)
target_compile_definitions(gallop_glm INTERFACE GLM_ENABLE_EXPERIMENTAL GLM_FORCE_SILENT_WARNINGS)

add_library(gallop_cli11 INTERFACE)
if(TARGET CLI11::CLI11)
  target_link_libraries(gallop_cli11 INTERFACE CLI11::CLI11)
endif()

# stb ships as headers plus one library of their implementations (libstb-dev).
find_path(STB_INCLUDE_DIR stb/stb_image_write.h REQUIRED)
find_library(STB_LIBRARY stb REQUIRED)
add_library(gallop_stb INTERFACE)
target_include_directories(gallop_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
target_link_libraries(gallop_stb INTERFACE ${STB_LIBRARY})
